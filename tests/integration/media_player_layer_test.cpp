// The media-player layer on real libVLC, playing the test clip served on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "platform/vlc/Backend.h"
#include "platform/vlc/MediaPlayer.h"
#include "tests/support/FrameWait.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/TestClip.h"

using namespace platform;
using namespace platform::vlc;
using namespace std::chrono_literals;
using testsupport::HttpStreamServer;
using testsupport::threadCount;

namespace {

class TimeCounter : public MediaPlayerDelegate {
 public:
  void mediaPlayerTimeChanged(const foundation::Notification&) override {
    ++count;
    if (dispatch::isMainThread()) ++onMain;
  }
  std::atomic<int> count{0}, onMain{0};
};

class MediaPlayerLayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clip = new std::filesystem::path(testsupport::testClip()); }
  static void TearDownTestSuite() { delete clip; }

  void SetUp() override {
    dispatch::mainQueue().reset();
    resetBackend();
    server.start();
  }
  void TearDown() override {
    server.stop();
    dispatch::mainQueue().reset();
  }

  std::string clipAddress() const { return server.urlFor(clip->filename().string()); }

  std::shared_ptr<MediaPlayer> playing(const std::string& address,
                                       const std::shared_ptr<uikit::View>& view) {
    // As the player view's default media options.
    return testsupport::startPlayer(address, view, {}, {":network-caching=200"});
  }

  static bool waitForFrames(const quartz::Layer& layer, std::uint64_t count,
                            dispatch::Duration timeout = 30s) {
    return testsupport::waitForFrames(layer, count, timeout);
  }

  // Runs until the layer holds a picture of the given size, giving up `within` pictures from
  // now. libVLC sets pictures up at its decoder's padded size and tells the visible size only
  // a few pictures later.
  static ::testing::AssertionResult waitForPictureOfSize(const quartz::Layer& layer, int width,
                                                         int height, std::uint64_t within = 25) {
    const auto limit = layer.contentsGeneration() + within;
    dispatch::mainQueue().runUntil(
        [&] {
          const auto image = layer.contents();
          return (image.width == width && image.height == height) ||
                 layer.contentsGeneration() >= limit;
        },
        30s);
    const auto image = layer.contents();
    if (image.width == width && image.height == height) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pictures are " << image.width << "x" << image.height << ", not " << width << "x"
           << height;
  }

  // The next `count` fresh pictures all have the given size and are pictures of `source`.
  static void expectFreshPicturesOfSize(const quartz::Layer& layer, int width, int height,
                                        const std::filesystem::path& source, int count = 3) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(waitForFrames(layer, layer.contentsGeneration() + 1));
      const auto image = layer.contents();
      EXPECT_EQ(image.width, width);
      EXPECT_EQ(image.height, height);
      EXPECT_TRUE(testsupport::showsClip(image, source));
    }
  }

  static std::filesystem::path* clip;
  HttpStreamServer server{clip->parent_path()};
};

std::filesystem::path* MediaPlayerLayerTest::clip = nullptr;

TEST_F(MediaPlayerLayerTest, FramesReachTheDrawableLayerAndAreNotBlack) {
  auto view = std::make_shared<uikit::View>();
  auto player = playing(clipAddress(), view);
  ASSERT_TRUE(player);
  ASSERT_TRUE(waitForFrames(*view->layer(), 1));
  // The video's own size (not the decoder's 320x258 surface, which would stretch the picture).
  ASSERT_TRUE(waitForPictureOfSize(*view->layer(), testsupport::kTestClipWidth,
                                   testsupport::kTestClipHeight));
  expectFreshPicturesOfSize(*view->layer(), testsupport::kTestClipWidth,
                            testsupport::kTestClipHeight, *clip);
  EXPECT_TRUE(player->hasVideoOut());
  EXPECT_TRUE(player->isPlaying());
  EXPECT_GE(server.requestCount(), 1);
}

TEST_F(MediaPlayerLayerTest, ClosedPortGivesNoVideo) {
  auto view = std::make_shared<uikit::View>();
  const auto address =
      "http://127.0.0.1:" + std::to_string(HttpStreamServer::closedPort()) + "/clip.ts";
  auto player = playing(address, view);
  ASSERT_TRUE(player);
  dispatch::mainQueue().runFor(1500ms);
  EXPECT_FALSE(player->hasVideoOut());
  EXPECT_EQ(view->layer()->contentsGeneration(), 0u);
}

TEST_F(MediaPlayerLayerTest, InitOptionsDecideWhetherAPlayerIsMade) {
  EXPECT_FALSE(MediaPlayer::create({"--this-option-does-not-exist"}));
  EXPECT_FALSE(MediaPlayer::create({"--no-audio", "--this-option-does-not-exist"}));
  EXPECT_TRUE(MediaPlayer::create());
  EXPECT_TRUE(MediaPlayer::create(std::vector<std::string>{}));
  EXPECT_TRUE(MediaPlayer::create({"--no-audio", "--network-caching=300"}));
}

TEST_F(MediaPlayerLayerTest, EmptyAddressGivesNoMedia) {
  EXPECT_FALSE(Media::mediaWithURL(foundation::URL{}));
}

// Frames go to whatever drawable is set at the moment: none after clearing, the new one after
// a switch, and the player keeps no view alive.
TEST_F(MediaPlayerLayerTest, FramesFollowTheDrawableSetAtTheMoment) {
  auto first = std::make_shared<uikit::View>();
  auto player = playing(clipAddress(), first);
  ASSERT_TRUE(player);
  ASSERT_TRUE(waitForFrames(*first->layer(), 2));

  player->setDrawable(nullptr);
  const auto reached = first->layer()->contentsGeneration();
  dispatch::mainQueue().runFor(400ms);
  EXPECT_EQ(first->layer()->contentsGeneration(), reached);

  auto second = std::make_shared<uikit::View>();
  player->setDrawable(second);
  ASSERT_TRUE(waitForFrames(*second->layer(), 2));
  EXPECT_TRUE(testsupport::isNotBlack(second->layer()->contents()));
  EXPECT_EQ(first->layer()->contentsGeneration(), reached);

  // The view goes while its player still draws: the player held only its layer.
  std::weak_ptr<uikit::View> gone = second;
  auto layer = second->layer();
  second.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_FALSE(player->drawable());
  const auto before = layer->contentsGeneration();
  EXPECT_TRUE(waitForFrames(*layer, before + 2));
}

TEST_F(MediaPlayerLayerTest, TimeChangedComesOnAPlayerThreadUntilTheDelegateIsCleared) {
  auto view = std::make_shared<uikit::View>();
  auto delegate = std::make_shared<TimeCounter>();
  auto player = MediaPlayer::create();
  ASSERT_TRUE(player);
  player->setDelegate(delegate);
  player->setDrawable(view);
  player->setMedia(Media::mediaWithURL(*foundation::URL::fromString(clipAddress())));
  player->play();
  ASSERT_TRUE(dispatch::mainQueue().runUntil([&] { return delegate->count >= 2; }, 30s));
  EXPECT_EQ(delegate->onMain, 0);

  player->setDelegate(nullptr);
  const int reached = delegate->count;
  dispatch::mainQueue().runFor(500ms);
  EXPECT_EQ(delegate->count, reached);
  EXPECT_TRUE(player->isPlaying());
}

TEST_F(MediaPlayerLayerTest, PlayPauseStopAndMediaChanges) {
  auto view = std::make_shared<uikit::View>();
  auto player = playing(clipAddress(), view);
  ASSERT_TRUE(player);
  ASSERT_TRUE(waitForFrames(*view->layer(), 1));
  player->setVideoAspectRatio("4:3");
  player->setVideoAspectRatio(std::nullopt);
  player->pause();
  EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return !player->isPlaying(); }, 5s));
  player->play();
  EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return player->isPlaying(); }, 5s));
  player->stop();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->hasVideoOut());

  // A new media on the same player draws again into the same drawable.
  player->setMedia(Media::mediaWithURL(*foundation::URL::fromString(clipAddress())));
  const auto before = view->layer()->contentsGeneration();
  player->play();
  EXPECT_TRUE(waitForFrames(*view->layer(), before + 2));
  player->setMedia(nullptr);
  EXPECT_FALSE(player->isPlaying());
}

// Each media is drawn at its own size: what was learnt of the previous one does not carry over.
TEST_F(MediaPlayerLayerTest, ANewMediaOfAnotherSizeIsDrawnAtItsOwnSize) {
  const auto small = testsupport::testClip(160, 120);
  auto view = std::make_shared<uikit::View>();
  auto player = playing(clipAddress(), view);
  ASSERT_TRUE(player);
  ASSERT_TRUE(waitForFrames(*view->layer(), 1));
  ASSERT_TRUE(waitForPictureOfSize(*view->layer(), testsupport::kTestClipWidth,
                                   testsupport::kTestClipHeight));

  player->setMedia(Media::mediaWithURL(
      *foundation::URL::fromString(server.urlFor(small.filename().string()))));
  const auto before = view->layer()->contentsGeneration();
  player->play();
  ASSERT_TRUE(waitForFrames(*view->layer(), before + 1));
  EXPECT_TRUE(waitForPictureOfSize(*view->layer(), 160, 120));
  expectFreshPicturesOfSize(*view->layer(), 160, 120, small);
}

// The player goes while its question about the picture size still waits on the main queue.
TEST_F(MediaPlayerLayerTest, PlayerDestroyedBeforeItsSizeQueryRuns) {
  auto view = std::make_shared<uikit::View>();
  auto player = playing(clipAddress(), view);
  ASSERT_TRUE(player);
  // Without running the main queue: the first picture queues the query.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (dispatch::mainQueue().pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_GT(dispatch::mainQueue().pendingCount(), 0u);
  player.reset();
  EXPECT_GT(dispatch::mainQueue().drain(), 0u);  // the query runs and finds no player
  EXPECT_GE(view->layer()->contentsGeneration(), 1u);
}

// Players made and dropped in numbers, some while drawing, leave no libVLC thread behind.
TEST_F(MediaPlayerLayerTest, ManyPlayersCreatedAndDestroyedLeaveNoThreads) {
  { auto warm = MediaPlayer::create(); }  // libVLC's process-wide set-up happens once
  const int threadsBefore = threadCount();
  for (int i = 0; i < 12; ++i) {
    auto view = std::make_shared<uikit::View>();
    auto delegate = std::make_shared<TimeCounter>();
    auto player = playing(clipAddress(), view);
    ASSERT_TRUE(player);
    player->setDelegate(delegate);
    if (i % 3 == 0) {
      ASSERT_TRUE(waitForFrames(*view->layer(), 1)) << "player " << i;
    }
    if (i % 2 == 0) player->stop();
  }
  dispatch::mainQueue().drain();
  server.stop();  // its threads too, so that only libVLC's could remain
  EXPECT_LT(threadCount(), threadsBefore);
}

}  // namespace
