// The media-player layer over the recording backend: the log vocabulary, the scripted answers,
// and the player's weak hold on its drawable and delegate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "platform/vlc/MediaPlayer.h"
#include "platform/vlc/RecordingBackend.h"

using namespace platform;
using namespace platform::vlc;
using ::testing::ElementsAre;

namespace {

foundation::URL url(const char* text) { return *foundation::URL::fromString(text); }

class CountingDelegate : public MediaPlayerDelegate {
 public:
  void mediaPlayerTimeChanged(const foundation::Notification& n) override {
    name = n.name;
    onMainThread = dispatch::isMainThread();
    ++count;
  }
  std::atomic<int> count{0};
  std::string name;
  bool onMainThread = true;
};

class RecordingBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::mainQueue().reset(std::make_shared<dispatch::ManualMonotonicClock>());
    setBackend(rec);
  }
  void TearDown() override {
    resetBackend();
    dispatch::mainQueue().reset();
  }
  std::shared_ptr<RecordingBackend> rec = std::make_shared<RecordingBackend>();
};

TEST_F(RecordingBackendTest, LogsEveryOperationInOrderWithItsVocabulary) {
  auto view = std::make_shared<uikit::View>();
  auto delegate = std::make_shared<CountingDelegate>();
  {
    auto player = MediaPlayer::create({"--rtsp-tcp", "--x"});
    ASSERT_TRUE(player);
    player->setDrawable(view);
    player->setDelegate(delegate);
    auto media = Media::mediaWithURL(url("rtsp://127.0.0.1:8554/cam"));
    ASSERT_TRUE(media);
    media->addOption(":network-caching=150");
    player->setMedia(media);
    player->play();
    player->isPlaying();
    player->hasVideoOut();
    player->setVideoAspectRatio("16:9");
    player->setVideoAspectRatio(std::nullopt);
    player->pause();
    player->setMedia(nullptr);
    player->stop();
    player->setDrawable(nullptr);
    player->setDelegate(nullptr);
    auto second = MediaPlayer::create();
    rec->setFailPlayerCreation(true);
    EXPECT_FALSE(MediaPlayer::create({"--a"}));
    EXPECT_FALSE(MediaPlayer::create());
    rec->setFailMediaCreation(true);
    EXPECT_FALSE(Media::mediaWithURL(url("http://127.0.0.1:1/x")));
  }
  EXPECT_THAT(rec->texts(),
              ElementsAre("create player1 [--rtsp-tcp, --x]", "player1 drawable set",
                          "player1 delegate set", "media1 create rtsp://127.0.0.1:8554/cam",
                          "media1 option :network-caching=150", "player1 media media1",
                          "player1 play", "player1 isPlaying", "player1 hasVideoOut",
                          "player1 aspectRatio 16:9", "player1 aspectRatio cleared",
                          "player1 pause", "player1 media cleared", "player1 stop",
                          "player1 drawable cleared", "player1 delegate cleared",
                          "create player2 (no options)", "create failed [--a]",
                          "create failed (no options)",
                          "media create failed http://127.0.0.1:1/x",
                          "player2 released", "player1 released"));
  for (const auto& entry : rec->entries()) EXPECT_TRUE(entry.onMainThread) << entry.text;
  EXPECT_EQ(rec->playersCreated(), 2);
  EXPECT_EQ(rec->mediaCreated(), 1);
}

TEST_F(RecordingBackendTest, RecordsWhetherAnOperationRanOnTheMainThread) {
  auto player = MediaPlayer::create();
  std::thread([&] { player->stop(); }).join();
  player->play();
  const auto entries = rec->entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].text, "player1 stop");
  EXPECT_FALSE(entries[1].onMainThread);
  EXPECT_TRUE(entries[2].onMainThread);
  rec->clearLog();
  EXPECT_TRUE(rec->texts().empty());
}

TEST_F(RecordingBackendTest, EmptyAddressGivesNoMediaAndNeverReachesTheBackend) {
  EXPECT_FALSE(Media::mediaWithURL(foundation::URL{}));
  EXPECT_TRUE(rec->texts().empty());
}

TEST_F(RecordingBackendTest, IsPlayingIsSimulatedUnlessScripted) {
  auto one = MediaPlayer::create();
  auto two = MediaPlayer::create();
  struct Step {
    const char* what;
    std::function<void()> act;
    bool one, two;
  };
  const Step steps[] = {
      {"at first", [] {}, false, false},
      {"after play", [&] { one->play(); }, true, false},
      {"after pause", [&] { one->pause(); }, false, false},
      {"after play again", [&] { one->play(); two->play(); }, true, true},
      {"after stop", [&] { one->stop(); }, false, true},
      {"scripted for all", [&] { rec->setPlaying(false); }, false, false},
      {"scripted for player 1", [&] { rec->setPlaying(1, true); }, true, false},
      {"back to simulated", [&] { rec->setPlaying(std::nullopt); rec->setPlaying(1, std::nullopt); },
       false, true},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(one->isPlaying(), step.one) << step.what;
    EXPECT_EQ(two->isPlaying(), step.two) << step.what;
  }
}

TEST_F(RecordingBackendTest, HasVideoOutAnswersGloballyOrPerPlayer) {
  rec->setHasVideoOut(2, true);  // scripted before the player exists
  auto one = MediaPlayer::create();
  auto two = MediaPlayer::create();
  EXPECT_FALSE(one->hasVideoOut());
  EXPECT_TRUE(two->hasVideoOut());
  rec->setHasVideoOut(true);
  rec->setHasVideoOut(2, false);
  EXPECT_TRUE(one->hasVideoOut());
  EXPECT_FALSE(two->hasVideoOut());
}

TEST_F(RecordingBackendTest, PlayerHoldsDrawableAndDelegateWeakly) {
  auto player = MediaPlayer::create();
  auto view = std::make_shared<uikit::View>();
  auto delegate = std::make_shared<CountingDelegate>();
  player->setDrawable(view);
  player->setDelegate(delegate);
  EXPECT_EQ(player->drawable(), view);
  EXPECT_EQ(rec->drawableOf(1), view);
  EXPECT_EQ(player->delegate(), delegate);
  EXPECT_EQ(rec->delegateOf(1), delegate);

  std::weak_ptr<uikit::View> viewGone = view;
  std::weak_ptr<CountingDelegate> delegateGone = delegate;
  view.reset();
  delegate.reset();
  EXPECT_TRUE(viewGone.expired());
  EXPECT_TRUE(delegateGone.expired());
  EXPECT_FALSE(player->drawable());
  EXPECT_FALSE(rec->drawableOf(1));
  EXPECT_FALSE(player->delegate());
  EXPECT_FALSE(rec->emitTimeChanged(1));
}

TEST_F(RecordingBackendTest, PlayerKeepsItsMedia) {
  auto player = MediaPlayer::create();
  std::weak_ptr<Media> held;
  {
    auto media = Media::mediaWithURL(url("http://127.0.0.1:9/a"));
    held = media;
    player->setMedia(media);
  }
  ASSERT_FALSE(held.expired());
  EXPECT_EQ(player->media()->url().absoluteString(), "http://127.0.0.1:9/a");
  player->setMedia(nullptr);
  EXPECT_TRUE(held.expired());
}

TEST_F(RecordingBackendTest, TimeChangedReachesTheDelegateOnAnotherThreadUntilCleared) {
  auto player = MediaPlayer::create();
  auto delegate = std::make_shared<CountingDelegate>();
  player->setDelegate(delegate);
  EXPECT_TRUE(rec->emitTimeChanged(1));
  EXPECT_EQ(delegate->count, 1);
  EXPECT_EQ(delegate->name, MediaPlayerTimeChangedNotification);
  EXPECT_FALSE(delegate->onMainThread);

  player->setDelegate(nullptr);
  EXPECT_FALSE(rec->emitTimeChanged(1));
  player->setDelegate(delegate);
  player.reset();  // released
  EXPECT_TRUE(rec->isReleased(1));
  EXPECT_FALSE(rec->emitTimeChanged(1));
  EXPECT_FALSE(rec->emitTimeChanged(7));
  EXPECT_EQ(delegate->count, 1);
}

// A delegate whose owners let go while a notification is being delivered is destroyed on the
// main thread, not on the player's.
TEST_F(RecordingBackendTest, DelegateDroppedDuringNotificationIsReleasedOnTheMainThread) {
  struct Dropping : MediaPlayerDelegate {
    std::shared_ptr<MediaPlayerDelegate>* owner = nullptr;
    bool* destroyedOnMain = nullptr;
    void mediaPlayerTimeChanged(const foundation::Notification&) override { owner->reset(); }
    ~Dropping() override { *destroyedOnMain = dispatch::isMainThread(); }
  };
  bool destroyedOnMain = false;
  auto dropping = std::make_shared<Dropping>();
  dropping->destroyedOnMain = &destroyedOnMain;
  std::shared_ptr<MediaPlayerDelegate> owner = dropping;
  dropping->owner = &owner;
  std::weak_ptr<MediaPlayerDelegate> alive = owner;
  dropping.reset();

  auto player = MediaPlayer::create();
  player->setDelegate(owner);
  EXPECT_TRUE(rec->emitTimeChanged(1));
  EXPECT_FALSE(owner);
  EXPECT_FALSE(alive.expired());  // held by the main queue until it runs
  dispatch::mainQueue().drain();
  EXPECT_TRUE(alive.expired());
  EXPECT_TRUE(destroyedOnMain);
}

// The same, with the run loop over: the main queue's last turn waits for the handover.
TEST_F(RecordingBackendTest, DelegateDroppedDuringNotificationAtTheEndIsReleasedInTheLastTurn) {
  struct Dropping : MediaPlayerDelegate {
    std::shared_ptr<MediaPlayerDelegate> owner;
    std::atomic<bool> called{false};
    std::atomic<bool>* destroyedOnMain = nullptr;
    void mediaPlayerTimeChanged(const foundation::Notification&) override {
      // Meanwhile the last owner lets go on the main thread, which then ends its run loop.
      called = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~Dropping() override { *destroyedOnMain = dispatch::isMainThread(); }
  };
  std::atomic<bool> destroyedOnMain{false};
  auto dropping = std::make_shared<Dropping>();
  dropping->destroyedOnMain = &destroyedOnMain;
  std::weak_ptr<MediaPlayerDelegate> alive = dropping;
  auto player = MediaPlayer::create();
  player->setDelegate(dropping);

  std::thread playerThread([&] { EXPECT_TRUE(rec->emitTimeChanged(1)); });
  const auto* notified = dropping.get();
  while (!notified->called) std::this_thread::yield();
  dropping.reset();
  dispatch::mainQueue().finish();
  EXPECT_TRUE(alive.expired()) << "the handover was left to exit";
  EXPECT_TRUE(destroyedOnMain);
  playerThread.join();
}

}  // namespace
