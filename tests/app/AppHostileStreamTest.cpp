// The built application against addresses and servers that are hostile or absurd: its standard
// error stays readable and shows no password, and a very long address does not hold it up.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "AppProcess.h"
#include "AppScene.h"
#include "tests/support/FaultyRtspServer.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/RtspServer.h"
#include "tests/support/TestClip.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::FaultyRtspServer;
using testsupport::RtspServer;

// A server that keeps its address for the test: the address it is given to play.
struct Peer {
  std::shared_ptr<void> server;
  std::string address;
};

struct LogCase {
  const char* name;
  std::function<Peer()> start;
  const char* password;  // that the address carries and the log must not show
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

Peer faultyPeer(FaultyRtspServer::Mode mode, const std::string& credentials) {
  auto server = std::make_shared<FaultyRtspServer>(mode);
  server->start();
  return {server, "rtsp://" + credentials + "@" + server->url().substr(7)};
}

Peer authenticatingPeer(const std::string& method, const std::string& credentials) {
  auto server = std::make_shared<RtspServer>(RtspServer::Options{.auth = method, .user = "viewer", .password = "right-one"});
  server->start();
  return {server, "rtsp://" + credentials + "@" + server->url().substr(7)};
}

class AppLogTest : public ::testing::TestWithParam<LogCase> {};

// Long enough for several loads (one every 0.8 s while no video shows).
TEST_P(AppLogTest, StandardErrorStaysReadableAndShowsNoPassword) {
  const auto peer = GetParam().start();
  AppProcess app(testDirectory("app-"));
  app.writeBundle(playerBundle(peer.address, 0, 0, 320, 240));
  app.start();
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(app.running()) << app.standardError();
  app.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(20s))) << app.standardError();

  const std::string log = app.standardError();
  for (std::size_t i = 0; i < log.size(); ++i) {
    const auto c = static_cast<unsigned char>(log[i]);
    ASSERT_TRUE((c >= 0x20 && c != 0x7f) || c == '\n') << "byte " << int(c) << " at " << i << " of\n" << log;
    if (c == 0xc2 && i + 1 < log.size()) {
      ASSERT_GE(static_cast<unsigned char>(log[i + 1]), 0xa0) << "a C1 control at " << i << " of\n" << log;
    }
  }
  EXPECT_EQ(log.find(GetParam().password), std::string::npos) << log;
  EXPECT_EQ(log.find("garbagepass"), std::string::npos) << log;
  // libVLC's own report of the failure is there, with the address masked.
  EXPECT_NE(log.find("viewer:***@127.0.0.1"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    HostileServers, AppLogTest,
    ::testing::Values(
        LogCase{"GarbageAnswers", [] { return faultyPeer(FaultyRtspServer::Mode::garbage, "viewer:hush-1"); }, "hush-1"},
        LogCase{"WrongPasswordBasic", [] { return authenticatingPeer("basic", "viewer:wrong-2"); }, "wrong-2"},
        LogCase{"WrongPasswordDigest", [] { return authenticatingPeer("digest", "viewer:wrong-3"); }, "wrong-3"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LongCase {
  const char* name;
  std::function<Peer()> start;
  std::size_t length;
};
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

Peer closedRtspPort() {
  return {nullptr, "rtsp://127.0.0.1:" + std::to_string(testsupport::HttpStreamServer::closedPort()) + "/stream?q="};
}

Peer httpClip() {
  auto server = std::make_shared<testsupport::HttpStreamServer>(testsupport::testClip().parent_path());
  server->start();
  return {server, server->urlFor(testsupport::testClip().filename().string()) + "?q="};
}

class AppLongAddressTest : public ::testing::TestWithParam<LongCase> {};

// The application keeps loading (or playing) the address; asked to end, it ends at once.
TEST_P(AppLongAddressTest, SIGTERMEndsTheApplicationPromptly) {
  auto peer = GetParam().start();
  peer.address.append(GetParam().length - peer.address.size(), 'a');
  AppProcess app(testDirectory("app-"));
  app.writeBundle(playerBundle(peer.address, 0, 0, 320, 240));
  app.start();
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(app.running()) << app.standardError().substr(0, 4000);
  const auto asked = std::chrono::steady_clock::now();
  app.signal(SIGTERM);
  // Well under a second on an idle machine; the bound leaves room for a loaded one.
  EXPECT_TRUE(exitedWithZero(app.waitForExit(5s))) << app.standardError().substr(0, 4000);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  EXPECT_LT(app.standardError().size(), 256u * 1024) << "the long address is copied into the log";
}

INSTANTIATE_TEST_SUITE_P(
    LongAddresses, AppLongAddressTest,
    ::testing::Values(LongCase{"RtspClosedPort1MiB", closedRtspPort, 1u << 20},
                      LongCase{"HttpClip64KiB", httpClip, 64u << 10},
                      LongCase{"HttpClip256KiB", httpClip, 256u << 10},
                      LongCase{"HttpClip1MiB", httpClip, 1u << 20}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apptest
