// The player view on real libVLC: loading the test clip served on 127.0.0.1, the resume check
// and its reloads, and a player that cannot be created.
#include <gtest/gtest.h>

#include <chrono>

#include "RuveDirEvavod/RuveDirEvavodView.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/modules/ModuleContext.h"
#include "platform/vlc/Backend.h"
#include "tests/support/FrameWait.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/TestClip.h"

using namespace platform;
using namespace std::chrono_literals;
using ruvedirevavod::RuveDirEvavodView;
using testsupport::HttpStreamServer;

namespace {

class ViewStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clip = new std::filesystem::path(testsupport::testClip()); }
  static void TearDownTestSuite() { delete clip; }

  void SetUp() override {
    dispatch::mainQueue().reset();
    vlc::resetBackend();
    server.start();
    view = RuveDirEvavodView::create(context);
    view->setFrame(uikit::Rect{{0, 0}, {320, 240}});
    view->layoutIfNeeded();
    view->initOptions = {};  // "--rtsp-tcp" needs the RTSP access, not part of this libVLC
  }
  void TearDown() override {
    view.reset();
    dispatch::mainQueue().reset();  // work still holding the view releases it here, on main
    server.stop();
  }

  void load(const std::string& address) {
    auto url = *foundation::URL::fromString(address);
    view->currentURL = url;
    view->loadMedia(url, true);
  }

  const vlc::Media* currentMedia() const {
    return view->mediaPlayer ? view->mediaPlayer->media().get() : nullptr;
  }

  // Runs the main queue for `duration`, noting when the player's media changes (each load sets
  // a new one). Answers the times of the changes, from the start of the run.
  std::vector<std::chrono::duration<double>> loadsDuring(std::chrono::milliseconds duration) {
    std::vector<std::chrono::duration<double>> loads;
    const auto start = std::chrono::steady_clock::now();
    const vlc::Media* seen = currentMedia();
    dispatch::mainQueue().runUntil(
        [&] {
          const vlc::Media* now = currentMedia();
          if (now != seen) loads.push_back(std::chrono::steady_clock::now() - start);
          seen = now;
          return false;
        },
        duration);
    return loads;
  }

  static std::filesystem::path* clip;
  HttpStreamServer server{clip->parent_path()};
  std::shared_ptr<modules::ModuleContext> context = std::make_shared<modules::ModuleContext>();
  std::shared_ptr<RuveDirEvavodView> view;
};

std::filesystem::path* ViewStreamTest::clip = nullptr;

TEST_F(ViewStreamTest, PlaysTheStreamIntoItsDrawableAndTheCheckFindsVideo) {
  load(server.urlFor(clip->filename().string()));
  const auto& layer = *view->videoView->layer();
  // The first attempt loads libVLC's decoders; on a loaded machine its video may come after the
  // check, which then rightly reloads. An attempt that outlives its check had video there.
  ASSERT_TRUE(testsupport::waitForPlaybackPastCheck(layer, [&] { return currentMedia(); }, 30s));
  EXPECT_TRUE(testsupport::isNotBlack(layer.contents()));
  ASSERT_TRUE(view->mediaPlayer);
  EXPECT_TRUE(view->mediaPlayer->hasVideoOut());

  // From here on the check found video: nothing is loaded again.
  const int requests = server.requestCount();
  EXPECT_TRUE(loadsDuring(1500ms).empty());
  EXPECT_EQ(server.requestCount(), requests);
  EXPECT_TRUE(view->mediaPlayer->isPlaying());
  EXPECT_GT(layer.contentsGeneration(), 3u);
  // Pictures are drawn at the video's own size, unstretched.
  const auto image = layer.contents();
  EXPECT_EQ(image.width, testsupport::kTestClipWidth);
  EXPECT_EQ(image.height, testsupport::kTestClipHeight);
  EXPECT_TRUE(testsupport::showsClip(image, *clip));
}

TEST_F(ViewStreamTest, ClosedPortGivesNoVideoAndReloadsEvery800Milliseconds) {
  load("http://127.0.0.1:" + std::to_string(HttpStreamServer::closedPort()) + "/clip.ts");
  ASSERT_TRUE(view->mediaPlayer);
  const auto loads = loadsDuring(3300ms);
  EXPECT_FALSE(view->mediaPlayer->hasVideoOut());
  EXPECT_EQ(view->videoView->layer()->contentsGeneration(), 0u);
  // Loads near 0.8, 1.6, 2.4 and 3.2 s; loose bounds for slow (sanitizer) builds.
  ASSERT_GE(loads.size(), 3u);
  EXPECT_GE(loads[0].count(), 0.75);
  for (std::size_t i = 1; i < loads.size(); ++i) {
    const double gap = (loads[i] - loads[i - 1]).count();
    EXPECT_GE(gap, 0.75) << "between loads " << i << " and " << i + 1;
    EXPECT_LE(gap, 1.5) << "between loads " << i << " and " << i + 1;
  }
  EXPECT_TRUE(view->shouldPlayWhenReady);
}

TEST_F(ViewStreamTest, UnknownInitOptionReportsThatNoPlayerCanBeCreated) {
  std::vector<modules::EventPayload> errors;
  view->onError->setListener([&](const modules::EventPayload& p) { errors.push_back(p); });
  view->initOptions = {"--this-option-does-not-exist"};
  const auto address = server.urlFor(clip->filename().string());
  load(address);
  ASSERT_TRUE(dispatch::mainQueue().runUntil([&] { return !errors.empty(); }, 5s));
  dispatch::mainQueue().runFor(1000ms);  // past the first check: still nothing loads
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], (modules::EventPayload{{"message", "Failed to create VLC player"},
                                              {"url", address}}));
  EXPECT_FALSE(view->mediaPlayer);
  EXPECT_FALSE(view->shouldPlayWhenReady);
  EXPECT_EQ(server.requestCount(), 0);
}

}  // namespace
