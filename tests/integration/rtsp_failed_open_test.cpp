// A camera that cannot be opened: the build's RTSP access is the only module that tries it, so
// each load makes one connection, whatever the way the server fails.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/View.h"
#include "platform/foundation/URL.h"
#include "platform/vlc/Backend.h"
#include "platform/vlc/Media.h"
#include "tests/support/FaultyRtspServer.h"
#include "tests/support/FrameWait.h"

using namespace platform;
using namespace std::chrono_literals;
using testsupport::FaultyRtspServer;
using Mode = FaultyRtspServer::Mode;

namespace {

struct FailureCase {
  const char* name;
  Mode mode;
  std::vector<std::string> initOptions;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RtspFailedOpenTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override {
    dispatch::mainQueue().reset();
    vlc::resetBackend();
  }
  void TearDown() override { dispatch::mainQueue().reset(); }
};

// Two loads of the same player, as the reload does: stop, new media, play.
TEST_P(RtspFailedOpenTest, EachLoadMakesOneConnection) {
  const auto& param = GetParam();
  FaultyRtspServer server(param.mode);
  server.start();
  auto view = std::make_shared<uikit::View>();
  auto player = testsupport::startPlayer(server.url(), view, param.initOptions,
                                         {":network-caching=200", ":rtsp-caching=200"});
  ASSERT_TRUE(player);
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE("load " + std::to_string(load));
    if (load > 1) {
      player->stop();
      player->setMedia(vlc::Media::mediaWithURL(*foundation::URL::fromString(server.url())));
      player->play();
    }
    if (param.mode == Mode::silent) {
      // The open waits for an answer until the stop of the next load (or teardown) ends it.
      dispatch::mainQueue().runFor(1s);
    } else {
      // The input has ended once every module that could take the address has given up.
      EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return !player->isPlaying(); }, 10s));
      dispatch::mainQueue().runFor(300ms);
    }
    EXPECT_EQ(server.connections(), load);
  }
  player->stop();
  dispatch::mainQueue().runFor(300ms);
  EXPECT_EQ(server.connections(), 2);
  EXPECT_FALSE(player->hasVideoOut());
}

INSTANTIATE_TEST_SUITE_P(
    FailureModes, RtspFailedOpenTest,
    ::testing::Values(FailureCase{"NotFound", Mode::notFound, {"--rtsp-tcp"}},
                      FailureCase{"Unauthorized", Mode::unauthorized, {"--rtsp-tcp"}},
                      FailureCase{"Silent", Mode::silent, {"--rtsp-tcp"}},
                      FailureCase{"Garbage", Mode::garbage, {"--rtsp-tcp"}},
                      FailureCase{"TransportsRefused", Mode::refusesTransport, {"--rtsp-tcp"}},
                      FailureCase{"NotFoundWithoutRtspTcp", Mode::notFound, {}},
                      FailureCase{"GarbageWithoutRtspTcp", Mode::garbage, {}},
                      FailureCase{"TransportsRefusedWithoutRtspTcp", Mode::refusesTransport, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
