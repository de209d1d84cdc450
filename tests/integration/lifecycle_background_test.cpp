// The player view across trips to the background, on real libVLC with the test clip served on
// 127.0.0.1: no frame while away, frames again on return, a fresh load after more than 3.0 s.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "RuveDirEvavod/RuveDirEvavodView.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/modules/ModuleContext.h"
#include "platform/uikit/Application.h"
#include "platform/vlc/Backend.h"
#include "tests/support/FrameWait.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/TestClip.h"

namespace {

using namespace std::chrono_literals;
using platform::dispatch::mainQueue;
using platform::foundation::NotificationCenter;
using ruvedirevavod::RuveDirEvavodView;
namespace uikit = platform::uikit;

class LifecycleIntegrationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clip = new std::filesystem::path(testsupport::testClip()); }
  static void TearDownTestSuite() { delete clip; }

  void SetUp() override {
    mainQueue().reset();
    platform::vlc::resetBackend();
    platform::dispatch::setWallClock(wall);
    server.start();
    view = RuveDirEvavodView::create(context);
    view->initOptions = {};  // options this libVLC accepts
    view->setFrame(uikit::makeRect(0, 0, 320, 240));
    view->layoutIfNeeded();
  }
  void TearDown() override {
    view.reset();
    server.stop();
    mainQueue().reset();
    platform::dispatch::setWallClock(nullptr);
  }

  std::uint64_t generation() const { return view->videoView->layer()->contentsGeneration(); }
  bool waitForFramesPast(std::uint64_t generationBefore, int frames = 3) {
    return mainQueue().runUntil([&] { return generation() >= generationBefore + frames; }, 15s);
  }
  // Until an attempt of the view outlives its video check and draws (earlier attempts whose
  // video came after their check are reloaded).
  bool waitForPlaybackPastCheck() {
    return testsupport::waitForPlaybackPastCheck(
        *view->videoView->layer(),
        [&] { return view->mediaPlayer ? view->mediaPlayer->media().get() : nullptr; }, 30s);
  }
  static void post(const char* name) { NotificationCenter::defaultCenter().post(name); }

  // Enters the background, stays away `away` on the wall clock and comes back.
  void tripAway(platform::dispatch::Duration away) {
    post(uikit::UIApplicationDidEnterBackgroundNotification);
    const auto whenLeft = generation();
    mainQueue().runFor(700ms);  // the player goes on without a drawable
    EXPECT_EQ(generation(), whenLeft) << "no frame reaches the drawable in the background";
    EXPECT_TRUE(view->mediaPlayer->isPlaying()) << "neither paused nor stopped";
    wall->advance(away);
    post(uikit::UIApplicationWillEnterForegroundNotification);
    post(uikit::UIApplicationDidBecomeActiveNotification);
  }

  static std::filesystem::path* clip;
  testsupport::HttpStreamServer server{clip->parent_path()};
  std::shared_ptr<platform::dispatch::ManualWallClock> wall =
      std::make_shared<platform::dispatch::ManualWallClock>();
  std::shared_ptr<platform::modules::ModuleContext> context =
      std::make_shared<platform::modules::ModuleContext>();
  std::shared_ptr<RuveDirEvavodView> view;
};

std::filesystem::path* LifecycleIntegrationTest::clip = nullptr;

TEST_F(LifecycleIntegrationTest, QuickReturnPlaysOnAndLongAbsenceLoadsAfresh) {
  const auto address = server.urlFor(clip->filename().string());
  view->currentURL = platform::foundation::URL::fromString(address);
  view->loadMedia(*view->currentURL, true);
  ASSERT_TRUE(view->mediaPlayer);
  ASSERT_TRUE(waitForPlaybackPastCheck());
  const auto firstMedia = view->mediaPlayer->media();
  const auto requestsBefore = server.requestCount();

  tripAway(2s);
  ASSERT_TRUE(waitForFramesPast(generation())) << "frames again after a quick return";
  EXPECT_EQ(view->mediaPlayer->media(), firstMedia) << "the same media played on";
  EXPECT_TRUE(testsupport::isNotBlack(view->videoView->layer()->contents()));

  tripAway(3s + 500ms);
  EXPECT_NE(view->mediaPlayer->media(), firstMedia) << "loaded afresh";
  ASSERT_TRUE(waitForPlaybackPastCheck());
  EXPECT_TRUE(testsupport::isNotBlack(view->videoView->layer()->contents()));
  EXPECT_GT(server.requestCount(), requestsBefore) << "the stream was requested again";

  // Once a check has found video, nothing more is reloaded.
  const auto media = view->mediaPlayer->media();
  mainQueue().runFor(1200ms);
  EXPECT_EQ(view->mediaPlayer->media(), media);
}

}  // namespace
