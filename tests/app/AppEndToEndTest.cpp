// The built application, end to end: a script bundle with a player view on a loopback stream.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "AppProcess.h"
#include "platform/uikit/PNGWriter.h"
#include "tests/support/RtspServer.h"
#include "tests/support/TestClip.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path testDirectory() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Named after the test and emptied first, so a run leaves one directory per test to look into.
  const auto dir = fs::path(QUILLORA_TEST_WORK_DIR) / (std::string("app-") + info->name());
  fs::remove_all(dir);
  return dir;
}

bool exitedWithZero(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// The player view sits at (0, 0), 320 x 240; the rest of the window is the white root view.
std::string playerBundle(const std::string& address) {
  const nlohmann::json scene = {
      {"components",
       {{"main", {{{"module", "RuveDirEvavod"}, {"frame", {0, 0, 320, 240}}, {"props", {{"url", address}, {"paused", false}}}}}}}}};
  return scene.dump();
}

platform::quartz::Image crop(const platform::quartz::Image& image, int width, int height) {
  platform::quartz::Image out;
  out.width = std::min(width, image.width);
  out.height = std::min(height, image.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.pixels.push_back(image.pixels[std::size_t(y) * image.width + x]);
  return out;
}

TEST(AppEndToEndTest, PlaysALoopbackStreamIntoTheWindowAndEndsCleanlyOnSIGTERM) {
  testsupport::RtspServer server;
  server.start();
  AppProcess app(testDirectory());
  app.writeBundle(playerBundle(server.url()));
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
  EXPECT_TRUE(testsupport::isNotBlack(crop(image, 320, 240)));
}

TEST(AppEndToEndTest, WithoutABundleItReportsOneErrorAndKeepsRunningUntilAskedToEnd) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    AppProcess app(testDirectory());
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
  AppProcess app(testDirectory());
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
  AppProcess app(testDirectory());
  app.writeBundle(R"({"components":{"main":[]}})");
  app.start();
  ASSERT_TRUE(eventually([&] { return app.running() && app.blocks(SIGTSTP); }, 20s));
  app.signal(SIGTSTP);
  EXPECT_TRUE(eventually([&] { return app.state() == 'T'; }, 20s));
  app.signal(SIGCONT);
  EXPECT_TRUE(eventually([&] { return app.state() != 'T'; }, 20s));
  app.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(20s))) << app.standardError();
}

}  // namespace
}  // namespace apptest
