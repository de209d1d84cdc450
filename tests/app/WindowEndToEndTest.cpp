// The built application on a desktop: an X server of the test's own (Xvfb) stands for the
// person's screen. The window shows the stream live; closing it ends the application; hiding it
// and showing it again (what a window manager does to minimise and restore it) takes the
// application to the background and back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "AppProcess.h"
#include "AppScene.h"
#include "DisplayClient.h"
#include "platform/uikit/PNGWriter.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/TestClip.h"
#include "tests/support/VirtualDisplay.h"

#include "tests/support/PictureCheck.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kBackground = "UIApplicationMain: UIApplicationDidEnterBackgroundNotification";
constexpr const char* kWillEnterForeground = "UIApplicationMain: UIApplicationWillEnterForegroundNotification";
constexpr const char* kDidBecomeActive = "UIApplicationMain: UIApplicationDidBecomeActiveNotification";

// The player view at (20, 30), the size of the test clip, on the white root view; the window is
// the 390 x 844 main screen.
const ScreenRect kShownPlayerFrame{20, 30, testsupport::kTestClipWidth, testsupport::kTestClipHeight};

// How many lines of `text` are `line`.
std::size_t countLines(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (auto at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) ++n;
  return n;
}

class WindowEndToEndTest : public ::testing::Test {
 protected:
  explicit WindowEndToEndTest(const std::vector<std::string>& serverArguments = {})
      : display(480, 900, 30s, serverArguments) {}

  // Starts the application on the display and waits for its window to be on screen.
  void startOnDisplay(const std::string& bundle, const std::vector<std::string>& arguments = {}) {
    app.writeBundle(bundle);
    app.setDisplay(display.name());
    app.start(arguments);
    ASSERT_TRUE(eventually([&] { return (window = client.windowOf(app.pid())) && client.isViewable(window); }, 30s))
        << app.standardError();
    const ScreenRect at = client.geometry(window);
    EXPECT_EQ(at.width, 390);
    EXPECT_EQ(at.height, 844);
    player = {at.x + kShownPlayerFrame.x, at.y + kShownPlayerFrame.y, kShownPlayerFrame.width, kShownPlayerFrame.height};
  }

  platform::quartz::Image playerOnScreen() const { return crop(client.screenshot(), player); }

  // The player's region of the screen shows the stream live. First a wait (bounded) until two
  // looks 1 s apart show the clip and differ: a view reloads a stream whose video output is slow
  // to appear, and the picture rests meanwhile. Then, with no more waiting, each of the next
  // looks 1 s apart must show the clip and differ from the look before.
  ::testing::AssertionResult showsTheStreamLive(std::chrono::milliseconds timeout) const {
    platform::quartz::Image before;
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "nothing looked at";
    auto nextLookMoved = [&] {
      std::this_thread::sleep_for(1s);
      auto now = playerOnScreen();
      if (!(last = testsupport::showsClip(now, clip))) return false;
      if (now.pixels == before.pixels) last = ::testing::AssertionFailure() << "the picture did not move in 1 s";
      before = std::move(now);
      return bool(last);
    };
    before = playerOnScreen();
    if (!eventually(nextLookMoved, timeout)) return last;
    for (int look = 0; look < 3; ++look)
      if (!nextLookMoved()) return last << " (look " << look + 1 << " after it first moved)";
    return last;
  }

  // Plays the clip in the player's frame and checks the screen, then ends it with SIGTERM and
  // checks the snapshot.
  void showsTheStreamLiveUntilSIGTERM() {
    const auto png = app.bundleDir() / "window.png";
    ASSERT_NO_FATAL_FAILURE(startOnDisplay(playerBundle(serveClip(), kShownPlayerFrame.x, kShownPlayerFrame.y,
                                                        kShownPlayerFrame.width, kShownPlayerFrame.height),
                                           {"--window-snapshot=" + png.string()}));

    EXPECT_TRUE(showsTheStreamLive(60s)) << app.standardError();
    platform::uikit::writePNGFile(client.screenshot(), (app.bundleDir() / "screen.png").string());  // to look at

    app.signal(SIGTERM);
    EXPECT_TRUE(exitedWithZero(app.waitForExit(30s))) << app.standardError();
    EXPECT_TRUE(app.errorLines().empty()) << app.standardError();
    EXPECT_EQ(app.standardOutput(), "");
    // The snapshot is drawn as the window was.
    const auto picture = platform::uikit::readPNGFile(png.string());
    ASSERT_EQ(picture.width, 390);
    EXPECT_TRUE(testsupport::showsClip(crop(picture, kShownPlayerFrame), clip));
  }

  // HTTP rather than RTSP: its first picture comes soonest, before the view's check of the video
  // output 0.7 s after the start, which reloads a stream that is slower and rests its picture.
  std::string serveClip() {
    server.start();
    return server.urlFor(clip.filename().string());
  }

  const std::filesystem::path clip = testsupport::testClip();
  testsupport::HttpStreamServer server{clip.parent_path()};
  testsupport::VirtualDisplay display;
  DisplayClient client{display.name()};
  AppProcess app{testDirectory("window-")};
  unsigned long window = 0;
  ScreenRect player;
};

// An unscaled picture that nothing covers is read by the X server from the player's memory.
TEST_F(WindowEndToEndTest, ShowsTheStreamLiveInItsWindowAndStillEndsOnSIGTERM) { showsTheStreamLiveUntilSIGTERM(); }

// A server without shared memory gets every picture through the window's surface.
class WindowWithoutSharedMemoryTest : public WindowEndToEndTest {
 protected:
  WindowWithoutSharedMemoryTest() : WindowEndToEndTest({"-extension", "MIT-SHM"}) {}
};

TEST_F(WindowWithoutSharedMemoryTest, ShowsTheStreamLiveInItsWindowAndStillEndsOnSIGTERM) {
  showsTheStreamLiveUntilSIGTERM();
}

TEST_F(WindowEndToEndTest, ClosingTheWindowEndsTheApplicationCleanly) {
  ASSERT_NO_FATAL_FAILURE(startOnDisplay(R"({"components":{"main":[]}})"));
  client.requestClose(window);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(30s))) << app.standardError();
  EXPECT_TRUE(app.errorLines().empty()) << app.standardError();
}

// The X server dies under a playing view: the application ends as when its window is closed,
// with its teardown and snapshot, instead of libX11's exit() while libVLC's threads still run.
TEST_F(WindowEndToEndTest, LosingTheDisplayWhilePlayingEndsTheApplicationAsClosingTheWindowDoes) {
  const auto png = app.bundleDir() / "window.png";
  ASSERT_NO_FATAL_FAILURE(startOnDisplay(playerBundle(
      serveClip(), kShownPlayerFrame.x, kShownPlayerFrame.y, kShownPlayerFrame.width, kShownPlayerFrame.height), {"--window-snapshot=" + png.string()}));
  ASSERT_TRUE(showsTheStreamLive(60s)) << app.standardError();

  client.disconnect();
  const auto killed = std::chrono::steady_clock::now();
  display.kill();
  const auto status = app.waitForExit(30s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
  RecordProperty("exit_after_display_killed_ms", int(took.count()));
  ASSERT_TRUE(status) << "still running 30 s after its display was killed\n" << app.standardError();
  EXPECT_TRUE(exitedWithZero(status)) << app.standardError();
  // Loose: the application ends within 2 s of the loss, but this machine may be loaded.
  EXPECT_LT(took.count(), 10'000) << "ms from the kill to the exit\n" << app.standardError();

  const std::string log = app.standardError();
  const std::string lost = "UIApplicationMain: lost the display";
  EXPECT_NE(log.find(lost), std::string::npos) << log;
  EXPECT_EQ(log.find(lost), log.rfind(lost)) << log;
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_TRUE(app.errorLines().empty()) << log;
  const auto picture = platform::uikit::readPNGFile(png.string());
  ASSERT_EQ(picture.width, 390) << log;
  EXPECT_TRUE(testsupport::showsClip(crop(picture, kShownPlayerFrame), clip));
}

TEST_F(WindowEndToEndTest, HiddenItGoesToTheBackgroundWithoutStoppingAndShownItComesBackLive) {
  ASSERT_NO_FATAL_FAILURE(startOnDisplay(playerBundle(
      serveClip(), kShownPlayerFrame.x, kShownPlayerFrame.y, kShownPlayerFrame.width, kShownPlayerFrame.height)));
  ASSERT_TRUE(showsTheStreamLive(60s)) << app.standardError();

  client.unmap(window);
  EXPECT_TRUE(eventually([&] { return countLines(app.standardError(), kBackground) == 1; }, 20s))
      << app.standardError();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(app.running());
  EXPECT_NE(app.state(), 'T');  // the background without a stopped process
  EXPECT_EQ(countLines(app.standardError(), kWillEnterForeground), 0u);

  client.map(window);
  EXPECT_TRUE(eventually([&] { return countLines(app.standardError(), kDidBecomeActive) == 2; }, 20s))
      << app.standardError();
  // Background, then will-enter-foreground, then did-become-active, as for SIGTSTP and SIGCONT.
  const std::string log = app.standardError();
  const auto background = log.find(kBackground), foreground = log.find(kWillEnterForeground);
  ASSERT_NE(foreground, std::string::npos) << log;
  EXPECT_LT(background, foreground);
  EXPECT_LT(foreground, log.rfind(kDidBecomeActive));

  // The view resumes its video: the picture on screen is the stream's and moves again.
  EXPECT_TRUE(showsTheStreamLive(60s)) << app.standardError();

  app.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(30s))) << app.standardError();
  EXPECT_TRUE(app.errorLines().empty()) << app.standardError();
}

TEST(WindowFallbackTest, ADisplayThatCannotBeReachedLeavesTheApplicationHeadless) {
  AppProcess app(testDirectory("window-"));
  std::string unreachable;
  {
    testsupport::VirtualDisplay gone(64, 64);
    unreachable = gone.name();
  }  // its number is free again, nothing answers there
  app.writeBundle(R"({"components":{"main":[]}})");
  app.setDisplay(unreachable);
  const auto png = app.bundleDir() / "window.png";
  app.start({"--window-snapshot=" + png.string()});
  EXPECT_TRUE(eventually([&] { return countLines(app.standardError(), kDidBecomeActive) == 1; }, 20s))
      << app.standardError();
  app.signal(SIGINT);
  EXPECT_TRUE(exitedWithZero(app.waitForExit(30s))) << app.standardError();
  const std::string log = app.standardError();
  const std::string line = "UIApplicationMain: cannot reach the display";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << log;
  EXPECT_TRUE(app.errorLines().empty()) << log;
  EXPECT_EQ(platform::uikit::readPNGFile(png.string()).width, 390);
}

}  // namespace
}  // namespace apptest
