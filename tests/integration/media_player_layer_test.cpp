// The media-player layer on real libVLC, playing the test clip served on 127.0.0.1.
#include <gtest/gtest.h>
#include <vlc/vlc.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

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

  // The sizes of pictures that the layer shows until it has had `count` more than `from`,
  // read as soon as the layer has a new one, looking every millisecond: a picture of the
  // 25 fps clip stays 40 ms, so the first one read is the first one shown unless the machine
  // stalls, and every one read is one that was shown.
  static std::vector<std::pair<int, int>> picturesShown(const quartz::Layer& layer,
                                                        std::uint64_t from, std::uint64_t count) {
    std::vector<std::pair<int, int>> sizes;
    std::uint64_t read = from;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto now = layer.contentsGeneration();
      if (now > read) {
        const auto image = layer.contents();
        sizes.emplace_back(image.width, image.height);
        read = now;
      }
      if (now >= from + count) break;
      std::this_thread::sleep_for(1ms);
    }
    return sizes;
  }

  // Every picture from the first on has the given size.
  static void expectFirstPicturesOfSize(const quartz::Layer& layer, std::uint64_t from, int width,
                                        int height) {
    const auto sizes = picturesShown(layer, from, 5);
    ASSERT_FALSE(sizes.empty()) << "no picture";
    for (std::size_t i = 0; i < sizes.size(); ++i)
      EXPECT_EQ(sizes[i], std::make_pair(width, height)) << "picture read " << i;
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
  // The video's own size (not the decoder's 320x258 surface, which would stretch the picture).
  expectFirstPicturesOfSize(*view->layer(), 0, testsupport::kTestClipWidth,
                            testsupport::kTestClipHeight);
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
  expectFirstPicturesOfSize(*view->layer(), 0, testsupport::kTestClipWidth,
                            testsupport::kTestClipHeight);

  player->setMedia(Media::mediaWithURL(
      *foundation::URL::fromString(server.urlFor(small.filename().string()))));
  const auto before = view->layer()->contentsGeneration();
  player->play();
  expectFirstPicturesOfSize(*view->layer(), before, 160, 120);
  expectFreshPicturesOfSize(*view->layer(), 160, 120, small);
}

// Sizes whose decoder surface is larger than the picture (H.264 codes whole 16x16 blocks and
// libVLC adds rows of its own), so that libVLC's own memory output would offer the surface.
struct ClipSize {
  int width, height;
};
class PictureSizeTest : public MediaPlayerLayerTest,
                        public ::testing::WithParamInterface<ClipSize> {};

TEST_P(PictureSizeTest, EveryPictureHasTheVideosVisibleSizeFromTheFirstOn) {
  const auto [width, height] = GetParam();
  const auto clip = testsupport::testClip(width, height);
  auto view = std::make_shared<uikit::View>();
  auto player = playing(server.urlFor(clip.filename().string()), view);
  ASSERT_TRUE(player);
  expectFirstPicturesOfSize(*view->layer(), 0, width, height);
  expectFreshPicturesOfSize(*view->layer(), width, height, clip);  // the clip, unstretched
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureSizeTest,
                         ::testing::Values(ClipSize{320, 240}, ClipSize{400, 226},
                                           ClipSize{1280, 720}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// A bare libVLC player in the same process, with video callbacks of its own, keeps libVLC's
// own memory output (offered the decoder's surface size) while a layer player plays beside it.
TEST_F(MediaPlayerLayerTest, BareLibVlcPlayerBesideALayerPlayerKeepsLibVlcsOwnOutput) {
  auto view = std::make_shared<uikit::View>();
  auto player = playing(clipAddress(), view);  // loads our plugins first
  ASSERT_TRUE(player);
  ASSERT_TRUE(waitForFrames(*view->layer(), 1));

  struct Bare {
    std::mutex mutex;
    unsigned offeredWidth = 0, offeredHeight = 0;
    std::vector<std::uint32_t> buffer;
    std::atomic<int> shown{0};
  } bare;
  libvlc_instance_t* instance = libvlc_new(0, nullptr);
  ASSERT_TRUE(instance);
  libvlc_media_t* media = libvlc_media_new_location(instance, clipAddress().c_str());
  libvlc_media_player_t* barePlayer = libvlc_media_player_new_from_media(media);
  libvlc_media_release(media);
  libvlc_video_set_callbacks(
      barePlayer,
      [](void* opaque, void** planes) -> void* {
        planes[0] = static_cast<Bare*>(opaque)->buffer.data();
        return nullptr;
      },
      nullptr, [](void* opaque, void*) { ++static_cast<Bare*>(opaque)->shown; }, &bare);
  libvlc_video_set_format_callbacks(
      barePlayer,
      [](void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
         unsigned* lines) -> unsigned {
        auto* self = static_cast<Bare*>(*opaque);
        std::lock_guard lock(self->mutex);
        self->offeredWidth = *width;
        self->offeredHeight = *height;
        std::memcpy(chroma, "RV32", 4);
        pitches[0] = (*width + 15) / 16 * 16 * 4;
        lines[0] = (*height + 15) / 16 * 16;
        self->buffer.assign(std::size_t{pitches[0] / 4} * lines[0], 0);
        return 1;
      },
      nullptr);
  libvlc_media_player_play(barePlayer);
  const auto before = view->layer()->contentsGeneration();
  EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return bare.shown >= 3; }, 30s));
  libvlc_media_player_stop(barePlayer);
  libvlc_media_player_release(barePlayer);
  libvlc_release(instance);
  {
    std::lock_guard lock(bare.mutex);
    EXPECT_EQ(bare.offeredWidth, static_cast<unsigned>(testsupport::kTestClipWidth));
    EXPECT_GT(bare.offeredHeight, static_cast<unsigned>(testsupport::kTestClipHeight));
  }
  // The layer player drew on at the visible size meanwhile.
  EXPECT_GT(view->layer()->contentsGeneration(), before);
  expectFreshPicturesOfSize(*view->layer(), testsupport::kTestClipWidth,
                            testsupport::kTestClipHeight, *clip);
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
