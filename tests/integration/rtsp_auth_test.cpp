// A camera that asks for a password: the right one plays, by basic and by digest
// authentication, and no message of libVLC's that reaches the log shows either password.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/View.h"
#include "platform/vlc/Backend.h"
#include "platform/vlc/LibVlcLog.h"
#include "tests/support/FrameWait.h"
#include "tests/support/RtspServer.h"

using namespace platform;
using namespace std::chrono_literals;
using testsupport::RtspServer;

namespace {

struct AuthCase {
  const char* name;
  const char* method;
};
void PrintTo(const AuthCase& c, std::ostream* os) { *os << c.name; }

class RtspAuthTest : public ::testing::TestWithParam<AuthCase> {
 protected:
  void SetUp() override {
    dispatch::mainQueue().reset();
    vlc::resetBackend();
    vlc::setLibVlcLogSink([this](vlc::LibVlcLogLevel, const std::string& module, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back(module + ": " + text);
    });
  }
  void TearDown() override {
    vlc::setLibVlcLogSink(nullptr);
    dispatch::mainQueue().reset();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool logged(const std::string& text) {
    for (const auto& line : lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_P(RtspAuthTest, TheRightPasswordPlaysAndNoPasswordIsLogged) {
  RtspServer server({.auth = GetParam().method, .user = "viewer", .password = "Right-Pass-1"});
  server.start();
  const std::string hostAndPath = server.url().substr(std::string("rtsp://").size());
  const std::vector<std::string> media = {":network-caching=200", ":rtsp-caching=200"};
  {
    SCOPED_TRACE("wrong password");
    auto view = std::make_shared<uikit::View>();
    auto player = testsupport::startPlayer("rtsp://viewer:Wrong-Pass-2@" + hostAndPath, view, {"--rtsp-tcp"}, media);
    ASSERT_TRUE(player);
    // libVLC's report of the failed open, with its address masked.
    EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return logged("rtsp://viewer:***@"); }, 10s));
    EXPECT_FALSE(player->hasVideoOut());
  }
  {
    SCOPED_TRACE("right password");
    auto view = std::make_shared<uikit::View>();
    auto player = testsupport::startPlayer("rtsp://viewer:Right-Pass-1@" + hostAndPath, view, {"--rtsp-tcp"}, media);
    ASSERT_TRUE(player);
    EXPECT_TRUE(testsupport::waitForFrames(*view->layer(), 3, 15s));
  }
  for (const auto& line : lines()) EXPECT_EQ(line.find("Pass-"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Methods, RtspAuthTest,
                         ::testing::Values(AuthCase{"Basic", "basic"}, AuthCase{"Digest", "digest"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
