// The built application on a desktop: an X server of the test's own (Xvfb) stands for the
// person's screen. The window shows the stream live; closing it ends the application; hiding it
// and showing it again (what a window manager does to minimise and restore it) takes the
// application to the background and back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "AppProcess.h"
#include "AppScene.h"
#include "DisplayClient.h"
#include "platform/uikit/PNGWriter.h"
#include "tests/support/DisplayProxy.h"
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

  // Starts the application on the display (or on `appDisplay`, which leads to it) and waits for
  // its window to be on screen.
  void startOnDisplay(const std::string& bundle, const std::vector<std::string>& arguments = {},
                      const std::string& appDisplay = {}) {
    app.writeBundle(bundle);
    app.setDisplay(appDisplay.empty() ? display.name() : appDisplay);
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

// The display goes away at chosen moments of the application's start and end: a proxy of the X
// server's socket, which the test cuts just before a chosen request (or at a chosen time), stands
// for a server that dies. Whatever the moment, the application ends with status 0 (by itself, or
// at SIGTERM when it went on without a window), writes its snapshot, and neither crashes nor hangs.
struct DisplayLoss {
  const char* name;
  // Cut at the start: before the request that this rule picks. Null: at the end instead, just
  // after SIGTERM: before the first kind of request not seen while it played, or `delay` after
  // the signal, whichever comes first.
  std::function<bool(const testsupport::DisplayProxy::Request&)> atStart;
  std::chrono::milliseconds delay{0};
  // The line that says what the application made of it, when it saw it.
  const char* line = nullptr;
};

void PrintTo(const DisplayLoss& loss, std::ostream* out) { *out << loss.name; }

constexpr const char* kCannotReach = "UIApplicationMain: cannot reach the display";
constexpr const char* kLost = "UIApplicationMain: lost the display";

class DisplayLossTest : public WindowEndToEndTest, public ::testing::WithParamInterface<DisplayLoss> {};

TEST_P(DisplayLossTest, EndsWithStatusZeroAndItsSnapshot) {
  const DisplayLoss& loss = GetParam();
  testsupport::DisplayProxy proxy(display.name());
  const auto png = app.bundleDir() / "window.png";
  const std::string bundle = playerBundle(serveClip(), kShownPlayerFrame.x, kShownPlayerFrame.y,
                                          kShownPlayerFrame.width, kShownPlayerFrame.height);
  const std::vector<std::string> arguments = {"--window-snapshot=" + png.string()};
  std::optional<int> status;
  auto took = std::chrono::milliseconds(0);
  if (loss.atStart) {
    proxy.cutAt(loss.atStart);
    app.writeBundle(bundle);
    app.setDisplay(proxy.name());
    app.start(arguments);
    ASSERT_TRUE(proxy.waitForCut(30s)) << proxy.describe() << "\n" << app.standardError();
    if (loss.line == kCannotReach) {
      // It goes on without a window until SIGTERM.
      eventually([&] { return !app.running() || countLines(app.standardError(), kDidBecomeActive) == 1; }, 30s);
      app.signal(SIGTERM);
    } else {
      // It ends by itself, and SIGTERM comes again and again while it does, as when a desktop
      // session that ends takes its server and its clients together.
      eventually([&] { return !app.running() || app.standardError().find(kLost) != std::string::npos; }, 30s);
      const auto giveUp = std::chrono::steady_clock::now() + 30s;
      while (app.running() && std::chrono::steady_clock::now() < giveUp) {
        app.signal(SIGTERM);
        std::this_thread::sleep_for(5ms);
      }
    }
    status = app.waitForExit(30s);
  } else {
    ASSERT_NO_FATAL_FAILURE(startOnDisplay(bundle, arguments, proxy.name()));
    // Pictures flow: every tick of the window sends requests.
    ASSERT_TRUE(eventually([&] { return bool(testsupport::showsClip(playerOnScreen(), clip)); }, 60s))
        << app.standardError();
    proxy.cutAt([seen = proxy.kindsSoFar()](const testsupport::DisplayProxy::Request& r) {
      return !seen.contains(r.kind());
    });
    const auto signalled = std::chrono::steady_clock::now();
    app.signal(SIGTERM);
    proxy.cutAfter(loss.delay);
    status = app.waitForExit(30s);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    RecordProperty("exit_after_SIGTERM_ms", int(took.count()));
  }
  const std::string log = app.standardError();
  ASSERT_TRUE(status) << "still running 30 s on\n" << proxy.describe() << "\n" << log;
  EXPECT_TRUE(exitedWithZero(status)) << "status " << (status ? *status : -1) << "\n" << proxy.describe() << "\n" << log;
  EXPECT_TRUE(proxy.wasCut());
  // Loose: within 2 s of SIGTERM, but this machine may be loaded.
  EXPECT_LT(took.count(), 10'000) << "ms from SIGTERM to the exit\n" << log;
  if (loss.line) {
    EXPECT_NE(log.find(loss.line), std::string::npos) << proxy.describe() << "\n" << log;
    EXPECT_EQ(log.find(loss.line), log.rfind(loss.line)) << log;
  }
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("would exceed buffer size"), std::string::npos) << log;
  EXPECT_TRUE(app.errorLines().empty()) << log;
  const auto picture = platform::uikit::readPNGFile(png.string());
  ASSERT_EQ(picture.width, 390) << log;
  if (!loss.atStart) {
    EXPECT_TRUE(testsupport::showsClip(crop(picture, kShownPlayerFrame), clip));
  }
}

bool onConnection(const testsupport::DisplayProxy::Request& r, int connection, std::uint64_t index) {
  return r.connection == connection && r.index == index;
}

INSTANTIATE_TEST_SUITE_P(
    AtStartAndEnd, DisplayLossTest,
    ::testing::Values(
        // libX11's own requests as it opens SDL's first connection (its first 6), and its second.
        DisplayLoss{"WhileLibX11OpensTheConnection", [](const auto& r) { return onConnection(r, 0, 3); }, {}, kCannotReach},
        DisplayLoss{"WhileLibX11OpensTheSecondConnection", [](const auto& r) { return onConnection(r, 1, 6); }, {},
                    kCannotReach},
        // SDL's first request of its own: all the rest of its start follows on a dead connection.
        DisplayLoss{"WhileSDLStarts", [](const auto& r) { return onConnection(r, 0, 7); }, {}, kCannotReach},
        DisplayLoss{"BeforeTheWindowExists",
                    [](const auto& r) { return r.major == testsupport::DisplayProxy::kCreateWindow; }, {}, kLost},
        DisplayLoss{"AsTheWindowAppears",
                    [](const auto& r) { return r.major == testsupport::DisplayProxy::kMapWindow; }, {}, kLost},
        DisplayLoss{"AfterSIGTERMAtOnce", nullptr, 0ms},
        DisplayLoss{"AfterSIGTERMIn5ms", nullptr, 5ms},
        DisplayLoss{"AfterSIGTERMIn20ms", nullptr, 20ms}),
    [](const ::testing::TestParamInfo<DisplayLoss>& info) { return std::string(info.param.name); });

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
  EXPECT_EQ(log.find(line + " ()"), std::string::npos) << "no reason given\n" << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << log;
  EXPECT_TRUE(app.errorLines().empty()) << log;
  EXPECT_EQ(platform::uikit::readPNGFile(png.string()).width, 390);
}

}  // namespace
}  // namespace apptest
