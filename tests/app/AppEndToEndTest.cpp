// The built application, end to end: a script bundle with a player view on a loopback stream.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppProcess.h"
#include "AppScene.h"
#include "platform/uikit/PNGWriter.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/RtspServer.h"
#include "tests/support/TestClip.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The player view sits at (0, 0), 390 x 260, across the top of the window (as tools/run-app.sh
// places it); the rest of the window is the white root view. The 320x240 video is fitted into
// it, scaled up and centred.
const auto kPlayerFrame = platform::uikit::makeRect(0, 0, 390, 260);

// Many player views in a 4-column grid, each with its own address from the list, in turn.
std::string gridBundle(int views, const std::vector<std::string>& addresses) {
  nlohmann::json placed = nlohmann::json::array();
  for (int i = 0; i < views; ++i)
    placed.push_back({{"module", "RuveDirEvavod"},
                      {"frame", {(i % 4) * 80, (i / 4) * 60, 80, 60}},
                      {"props", {{"url", addresses[std::size_t(i) % addresses.size()]}, {"paused", false}}}});
  return nlohmann::json{{"components", {{"main", placed}}}}.dump();
}

// Nothing listens there: a view on it reloads again and again, on the main thread.
std::string closedAddress() {
  return "rtsp://127.0.0.1:" + std::to_string(testsupport::HttpStreamServer::closedPort()) + "/stream";
}

// The lifecycle notifications that the application logged, in order.
std::vector<std::string> lifecycle(const AppProcess& app) {
  const std::string prefix = "UIApplicationMain: UIApplication";
  std::vector<std::string> names;
  std::istringstream in(app.standardError());
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) names.push_back(line.substr(std::strlen("UIApplicationMain: ")));
  return names;
}

// The launch's did-become-active, then whole trips away (did-enter-background,
// will-enter-foreground, did-become-active): answers how many trips, or -1 for anything else.
int wholeTrips(const std::vector<std::string>& names) {
  const std::string active = "UIApplicationDidBecomeActiveNotification";
  const std::string trip[] = {"UIApplicationDidEnterBackgroundNotification",
                              "UIApplicationWillEnterForegroundNotification", active};
  if (names.empty() || names[0] != active || (names.size() - 1) % 3 != 0) return -1;
  for (std::size_t i = 1; i < names.size(); ++i)
    if (names[i] != trip[(i - 1) % 3]) return -1;
  return int((names.size() - 1) / 3);
}

TEST(AppEndToEndTest, PlaysALoopbackStreamIntoTheWindowAndEndsCleanlyOnSIGTERM) {
  testsupport::RtspServer server;
  server.start();
  AppProcess app(testDirectory("app-"));
  app.writeBundle(playerBundle(server.url(),
                                kPlayerFrame.origin.x, kPlayerFrame.origin.y,
                                kPlayerFrame.size.width, kPlayerFrame.size.height));
  const auto png = app.bundleDir() / "window.png";
  app.start({"--window-snapshot=" + png.string()});

  // From launch on, long enough for the connection, the first frames and a check of the video
  // output (and a reload or two, should the first attempt's video come after its check).
  ASSERT_TRUE(eventually([&] { return app.running() && app.blocks(SIGTERM); }, 20s));
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(app.running()) << app.standardError();
  app.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(30s))) << app.standardError();
  EXPECT_TRUE(app.errorLines().empty()) << app.standardError();
  EXPECT_EQ(app.standardOutput(), "");  // no event reached the script: no "onError"

  const auto image = platform::uikit::readPNGFile(png.string());
  ASSERT_FALSE(image.empty()) << "no window picture at " << png;
  // The view's default "contain" fits the picture; it must be a clean picture of the clip.
  const auto picture = testsupport::pictureIn(
      image, kPlayerFrame, {double(testsupport::kTestClipWidth), double(testsupport::kTestClipHeight)});
  EXPECT_EQ(picture.width, 346);
  EXPECT_EQ(picture.height, 260);
  EXPECT_TRUE(testsupport::showsClip(picture, server.videoClip()));
}

TEST(AppEndToEndTest, WithoutABundleItReportsOneErrorAndKeepsRunningUntilAskedToEnd) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    AppProcess app(testDirectory("app-"));
    app.start();
    EXPECT_TRUE(eventually([&] { return !app.errorLines().empty(); }, 20s)) << app.standardError();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(app.running());
    EXPECT_EQ(app.errorLines().size(), 1u) << app.standardError();
    app.signal(sig);
    EXPECT_TRUE(exitedWithZero(app.waitForExit(20s))) << app.standardError();
  }
}

TEST(AppEndToEndTest, ALinkOnTheCommandLineReachesTheScript) {
  AppProcess app(testDirectory("app-"));
  app.writeBundle(R"({"components":{"main":[]}})");
  app.start({"quillora://open/cam?id=7"});
  const std::string expected = R"({"event":"url","url":"quillora://open/cam?id=7","via":"openURL"})";
  EXPECT_TRUE(eventually([&] { return app.standardOutput().find(expected) != std::string::npos; }, 20s))
      << app.standardOutput();
  app.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(20s))) << app.standardError();
  EXPECT_EQ(app.standardOutput(), expected + "\n");
}

TEST(AppEndToEndTest, StoppedAndContinuedItGoesOnRunning) {
  AppProcess app(testDirectory("app-"));
  app.writeBundle(R"({"components":{"main":[]}})");
  app.start();
  // Past the launch: before it the signals are not the application's yet.
  ASSERT_TRUE(eventually([&] { return wholeTrips(lifecycle(app)) == 0; }, 20s)) << app.standardError();
  app.signal(SIGTSTP);
  EXPECT_TRUE(eventually([&] { return app.state() == 'T'; }, 20s));
  app.signal(SIGCONT);
  EXPECT_TRUE(eventually([&] { return app.state() != 'T'; }, 20s));
  app.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(20s))) << app.standardError();
}

// A continue that follows a stop at once, while the background handlers wait for a busy main
// thread, must not be lost: the process ends up running, with whole trips away and back.
TEST(AppEndToEndTest, AContinueRightAfterAStopAlwaysBringsABusyApplicationBack) {
  AppProcess app(testDirectory("app-"));
  app.writeBundle(gridBundle(16, {closedAddress()}));
  app.start();
  ASSERT_TRUE(eventually([&] { return wholeTrips(lifecycle(app)) == 0; }, 20s)) << app.standardError();
  std::this_thread::sleep_for(1s);  // every view is reloading by now

  const std::chrono::milliseconds continueAfter[] = {0ms, 1ms, 10ms, 100ms};
  for (int pass = 1; pass <= 3; ++pass) {
    for (const auto delay : continueAfter) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", SIGCONT " + std::to_string(delay.count()) +
                   " ms after SIGTSTP");
      app.signal(SIGTSTP);
      std::this_thread::sleep_for(delay);
      app.signal(SIGCONT);
      // Settled: both signals taken (or the stop called off), running, and no trip half done.
      const bool settled = eventually(
          [&] {
            return !app.signalPending(SIGTSTP) && !app.signalPending(SIGCONT) && app.state() != 'T' &&
                   wholeTrips(lifecycle(app)) >= 0;
          },
          30s);
      ASSERT_TRUE(settled) << "state " << app.state() << ", notifications:\n"
                           << testing::PrintToString(lifecycle(app));
    }
  }
  EXPECT_GT(wholeTrips(lifecycle(app)), 0) << "no stop request was ever seen";
  app.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(30s))) << app.standardError();
}

// Ending while many views are busy: players delivering notifications, loads and checks queued.
// Every view goes on the main thread before exit; nothing is left for the process's own teardown.
TEST(AppEndToEndTest, EndsCleanlyWhileManyViewsAreBusy) {
  testsupport::RtspServer server;
  server.start();
  const auto dir = testDirectory("app-");
  for (const auto after : {0ms, 500ms, 2000ms}) {
    SCOPED_TRACE("SIGTERM " + std::to_string(after.count()) + " ms after the launch");
    AppProcess app(dir / std::to_string(after.count()));
    app.writeBundle(gridBundle(16, {server.url(), closedAddress()}));
    app.start();
    ASSERT_TRUE(eventually([&] { return wholeTrips(lifecycle(app)) == 0; }, 20s)) << app.standardError();
    std::this_thread::sleep_for(after);
    ASSERT_TRUE(app.running()) << app.standardError();
    app.signal(SIGTERM);
    EXPECT_TRUE(exitedWithZero(app.waitForExit(30s))) << app.standardError();
    EXPECT_TRUE(app.errorLines().empty()) << app.standardError();
  }
}

}  // namespace
}  // namespace apptest
