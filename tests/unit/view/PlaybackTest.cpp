// The playback engine on the manual clock: loads, the delayed start, the resume check, reloads
// while there is no video, stale attempts, the counter's wrap and the player-creation error.
#include <limits>
#include <thread>

#include "tests/unit/view/ViewFixture.h"

namespace ruvedirevavod::testing {
namespace {

using PlaybackTest = ViewFixture;

// A first load with the default options: create with --rtsp-tcp, drawable, delegate, drawable
// again, then media1 with its two caching options handed to the player.
const Ops firstLoad{
    "create player1 [--rtsp-tcp]",
    "player1 drawable set",
    "player1 delegate set",
    "player1 drawable set",
    std::string("media1 create ") + streamAddress,
    "media1 option :network-caching=200",
    "media1 option :rtsp-caching=200",
    "player1 media media1",
};

// The timeline of one load with play: creation and media inline, presentation steps queued for the
// same turn, play at 0.1 s, then the check 0.7 s after play, at 0.8 s. Finding video there ends
// the cycle.
TEST_F(PlaybackTest, FirstLoadCreatesThePlayerThenPresentationThenPlayAfterTenthThenCheckAfterSevenTenths) {
  recorder->setHasVideoOut(true);
  loadAddress();
  EXPECT_EQ(view->resumeAttemptID, 1u);
  EXPECT_EQ(takeOps(), firstLoad) << "the load runs inline on the main thread";
  ASSERT_TRUE(view->mediaPlayer);
  EXPECT_EQ(view->mediaPlayer->drawable(), view->videoView);

  // The queued resize step restores the desired contain mode over the Center set by hand. The
  // aspect step clears the ratio, since none is desired.
  view->videoView->setContentMode(platform::uikit::ContentMode::Center);
  mainQueue().drain();
  EXPECT_EQ(takeOps(), Ops{"player1 aspectRatio cleared"});
  EXPECT_EQ(view->videoView->contentMode(), platform::uikit::ContentMode::ScaleAspectFit);

  // Advancing to one tick before the delay and then by one tick pins the timer to its exact
  // instant.
  mainQueue().advance(seconds(0.1) - oneTick);
  EXPECT_EQ(takeOps(), Ops{});
  mainQueue().advance(oneTick);
  EXPECT_EQ(takeOps(), Ops{"player1 play"});
  ASSERT_TRUE(view->resumeVerificationWorkItem);

  mainQueue().advance(seconds(0.7) - oneTick);
  EXPECT_EQ(takeOps(), Ops{});
  mainQueue().advance(oneTick);
  EXPECT_EQ(takeOps(), Ops{"player1 hasVideoOut"});

  mainQueue().advance(seconds(10));
  EXPECT_EQ(takeOps(), Ops{}) << "video output found: nothing more";
  EXPECT_TRUE(allOnMainThread());
  EXPECT_TRUE(errors.empty());
}

// Empty player options are logged as "(no options)", and media options are applied in list order.
TEST_F(PlaybackTest, PlayerOptionsAndMediaOptionsComeFromTheLists) {
  view->initOptions = {};
  view->mediaOptions = {":b", ":a"};
  loadAddress(streamAddress, false);
  const Ops ops = takeOps();
  ASSERT_GE(ops.size(), 7u);
  EXPECT_EQ(ops[0], "create player1 (no options)");
  // The first five operations (creation and the four player steps) are skipped, leaving the
  // media-specific tail.
  EXPECT_EQ(Ops(ops.begin() + 5, ops.end()), (Ops{"media1 option :b", "media1 option :a", "player1 media media1"}));
}

// A second load asks isPlaying first and stops the player only if it answers yes. It then reuses
// player1 with media2, and the attempt id counts both loads.
TEST_F(PlaybackTest, LaterLoadStopsOnlyAPlayingPlayerAndReusesIt) {
  struct Case {
    bool playing;
    Ops expected;
  };
  const Case cases[] = {
      {true, {"player1 isPlaying", "player1 stop", "player1 drawable set",
              std::string("media2 create ") + streamAddress, "media2 option :network-caching=200",
              "media2 option :rtsp-caching=200", "player1 media media2"}},
      {false, {"player1 isPlaying", "player1 drawable set", std::string("media2 create ") + streamAddress,
               "media2 option :network-caching=200", "media2 option :rtsp-caching=200",
               "player1 media media2"}},
  };
  for (const auto& c : cases) {
    restart();
    loadAddress(streamAddress, false);
    mainQueue().drain();
    recorder->setPlaying(c.playing);
    takeOps();
    loadAddress(streamAddress, false);
    EXPECT_EQ(takeOps(), c.expected) << "playing " << c.playing;
    EXPECT_EQ(view->resumeAttemptID, 2u);
  }
}

// Loading without play cancels and clears the previous load's pending check. Afterwards only the
// new load's aspect step runs.
TEST_F(PlaybackTest, LoadWithoutPlayStartsNothingAndCancelsThePendingCheck) {
  loadAddress();
  mainQueue().advance(seconds(0.1));
  const auto pending = view->resumeVerificationWorkItem;
  ASSERT_TRUE(pending);
  loadAddress(streamAddress, false);
  EXPECT_TRUE(pending->isCancelled());
  EXPECT_FALSE(view->resumeVerificationWorkItem);
  takeOps();
  mainQueue().advance(seconds(5));
  EXPECT_EQ(takeOps(), Ops{"player1 aspectRatio cleared"}) << "no play, no check";
}

// Each check that finds no video reloads with play, so a new media appears every 0.8 s (0.1 s
// start plus 0.7 s check): media2 at 0.8 s, media3 at 1.6 s, and so on. Each reload is a new
// attempt.
TEST_F(PlaybackTest, NoVideoReloadsEveryEightTenthsWhileTheIntentHoldsAndStopsWhenVideoAppears) {
  recorder->setHasVideoOut(false);
  loadAddress();
  for (int reload = 2; reload <= 5; ++reload) {
    mainQueue().advance(seconds(0.8) - oneTick);
    EXPECT_EQ(recorder->mediaCreated(), reload - 1);
    mainQueue().advance(oneTick);
    EXPECT_EQ(recorder->mediaCreated(), reload) << "reload " << reload;
    EXPECT_EQ(view->resumeAttemptID, static_cast<std::uint64_t>(reload));
  }
  EXPECT_EQ(recorder->playersCreated(), 1) << "a reload keeps the player";

  // Once video is reported, the next check finds it and no further media is made.
  recorder->setHasVideoOut(true);
  mainQueue().advance(seconds(10));
  EXPECT_EQ(recorder->mediaCreated(), 5);
}

// The intent is cleared at 0.5 s, before the check at 0.8 s. The check still reloads, but the
// reload does not play, so no check follows and the loop ends.
TEST_F(PlaybackTest, CheckWithoutIntentReloadsWithoutPlayAndEndsTheLoop) {
  recorder->setHasVideoOut(false);
  loadAddress();
  mainQueue().advance(seconds(0.5));
  view->shouldPlayWhenReady = false;
  takeOps();
  mainQueue().advance(seconds(0.3));
  EXPECT_EQ(recorder->mediaCreated(), 2) << "the check still reloads";
  mainQueue().advance(seconds(10));
  const Ops ops = takeOps();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "player1 play"), 0);
  EXPECT_EQ(recorder->mediaCreated(), 2);
}

// The check keeps the address it was armed with, so changing currentURL afterwards does not
// redirect the reload.
TEST_F(PlaybackTest, CheckCarriesTheAddressOfItsArmingAndNoneIsArmedWithoutAddress) {
  recorder->setHasVideoOut(false);
  loadAddress("rtsp://127.0.0.1:1/first");
  mainQueue().advance(seconds(0.1));
  view->currentURL = url("rtsp://127.0.0.1:2/second");  // changed after arming
  takeOps();
  mainQueue().advance(seconds(0.7));
  EXPECT_EQ(countOf("media2 create rtsp://127.0.0.1:1/first"), 1u);

  // Clearing the address before the reload's start lets the start play but leaves no check that
  // acts, so no third media appears.
  view->currentURL.reset();  // cleared before the reload's delayed start
  mainQueue().advance(seconds(0.1));
  EXPECT_EQ(countOf("player1 play"), 1u) << "the start still plays";
  EXPECT_TRUE(view->resumeVerificationWorkItem == nullptr || view->resumeVerificationWorkItem->isCancelled());
  mainQueue().advance(seconds(5));
  EXPECT_EQ(recorder->mediaCreated(), 2);
}

// Loads at 0 and 0.05 s play at 0.1 and 0.15 s. Arming at 0.15 s cancels the first check due at
// 0.8 s, so only the check at 0.85 s reloads.
TEST_F(PlaybackTest, OnlyTheNewestAttemptsCheckCanReload) {
  recorder->setHasVideoOut(false);
  // Two loads with play within 0.1 s: both starts play, only the second load's check reloads.
  loadAddress();
  mainQueue().advance(seconds(0.05));
  loadAddress();
  mainQueue().advance(seconds(0.1));
  EXPECT_EQ(countOf("player1 play"), 2u);
  EXPECT_TRUE(view->resumeVerificationWorkItem);
  mainQueue().advance(seconds(0.7) - oneTick);  // past the first check's instant
  EXPECT_EQ(recorder->mediaCreated(), 2) << "the first check was cancelled by the second arming";
  mainQueue().advance(oneTick);
  EXPECT_EQ(recorder->mediaCreated(), 3);
}

// The load at 0 is attempt 1, with its start due at 0.1 s; the quick resume at 0.05 s is attempt
// 2. The attempt-1 start still plays at 0.1 s and leaves a check carrying id 1, which finds the
// current id is 2 and neither asks for video nor reloads.
TEST_F(PlaybackTest, EarlierStartAfterANewerAttemptLeavesNoCheckThatActs) {
  recorder->setHasVideoOut(false);
  loadAddress();  // attempt 1; its start is due at 0.1 s
  mainQueue().advance(seconds(0.05));
  post(platform::uikit::UIApplicationDidBecomeActiveNotification);  // quick resume: attempt 2
  mainQueue().drain();
  EXPECT_EQ(view->resumeAttemptID, 2u);
  mainQueue().advance(seconds(5));
  EXPECT_EQ(countOf("player1 play"), 2u);
  EXPECT_EQ(countOf("player1 hasVideoOut"), 0u) << "the check of attempt 1 finds its id stale";
  EXPECT_EQ(recorder->mediaCreated(), 1);
}

// A load at the largest id wraps it to 0. A check armed with the largest value is then stale,
// while one armed with 0 is current and reloads.
TEST_F(PlaybackTest, CounterWrapsAfterTheLargestValue) {
  constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
  recorder->setHasVideoOut(false);
  view->resumeAttemptID = largest;
  loadAddress(streamAddress, false);
  EXPECT_EQ(view->resumeAttemptID, 0u);

  struct Case {
    std::uint64_t armedWith;
    bool reloads;
  };
  for (const Case c : {Case{largest, false}, Case{0, true}}) {
    const int before = recorder->mediaCreated();
    view->scheduleResumeVerification(c.armedWith);
    mainQueue().advance(seconds(0.7));
    EXPECT_EQ(recorder->mediaCreated() - before, c.reloads ? 1 : 0) << c.armedWith;
  }
}

// A failed player creation clears the intent, leaves no player and still counts an attempt. The
// error goes out in a later turn and carries url only when currentURL is set, whatever address the
// load was given.
TEST_F(PlaybackTest, PlayerCreationFailureSendsOnErrorInALaterTurn) {
  struct Case {
    std::optional<std::string> address;
    platform::modules::EventPayload payload;
  };
  const Case cases[] = {
      {std::string(streamAddress), {{"message", "Failed to create VLC player"}, {"url", streamAddress}}},
      {std::nullopt, {{"message", "Failed to create VLC player"}}},
  };
  for (const auto& c : cases) {
    restart();
    recorder->setFailPlayerCreation(true);
    if (c.address) view->currentURL = url(*c.address);
    view->loadMedia(url(), true);
    EXPECT_TRUE(errors.empty()) << "not before the load has returned";
    EXPECT_FALSE(view->shouldPlayWhenReady);
    EXPECT_FALSE(view->mediaPlayer);
    EXPECT_EQ(view->resumeAttemptID, 1u);
    mainQueue().drain();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.payload);
    EXPECT_EQ(takeOps(), Ops{"create failed [--rtsp-tcp]"}) << "no media, no presentation";
    mainQueue().advance(seconds(5));
    EXPECT_EQ(takeOps(), Ops{}) << "nothing started";

    recorder->setFailPlayerCreation(false);
    // The cleared intent is passed back in, so the retry creates a player but never plays.
    view->loadMedia(url(), view->shouldPlayWhenReady);
    EXPECT_EQ(recorder->playersCreated(), 1) << "the next load tries again";
    mainQueue().advance(seconds(5));
    EXPECT_EQ(countOf("player1 play"), 0u) << "the intent stays cleared";
  }
}

// The queued error send holds a strong reference, so the view outlives its owner until the send
// has run.
TEST_F(PlaybackTest, ErrorSendKeepsTheViewAliveUntilItHasRun) {
  recorder->setFailPlayerCreation(true);
  loadAddress();
  std::weak_ptr<RuveDirEvavodView> weak = view;
  view.reset();
  EXPECT_FALSE(weak.expired());
  EXPECT_TRUE(errors.empty());
  mainQueue().drain();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(weak.expired());
}

// When the media cannot be made, the load skips the options and clears the player's media. The
// check at 0.8 s still finds no video and reloads, and that reload fails the same way.
TEST_F(PlaybackTest, MediaThatCannotBeMadeClearsThePlayersMediaAndTheCheckReloads) {
  recorder->setFailMediaCreation(true);
  recorder->setHasVideoOut(false);
  loadAddress();
  const Ops ops = takeOps();
  EXPECT_EQ(ops.back(), "player1 media cleared");
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const auto& s) { return s.find(" option ") != std::string::npos; }), 0);
  mainQueue().advance(seconds(0.8));
  EXPECT_EQ(countOf("player1 play"), 1u);
  EXPECT_EQ(countOf("player1 media cleared"), 1u) << "reloaded at the check";
  EXPECT_TRUE(errors.empty());
}

// loadMedia called off the main thread only queues the load on the main queue. A view released
// before that turn makes the queued load do nothing, with no delayed start either.
TEST_F(PlaybackTest, LoadFromAnotherThreadHopsToTheMainQueueAndDoesNothingForAGoneView) {
  std::thread([&] { view->loadMedia(url(), false); }).join();
  EXPECT_EQ(recorder->playersCreated(), 0) << "queued, not run";
  mainQueue().drain();
  EXPECT_EQ(recorder->playersCreated(), 1);
  EXPECT_TRUE(allOnMainThread());

  auto second = RuveDirEvavodView::create(context);
  std::thread([&] { second->loadMedia(url(), true); }).join();
  second.reset();
  takeOps();
  mainQueue().advance(seconds(2));
  EXPECT_EQ(takeOps(), Ops{});
}

}  // namespace
}  // namespace ruvedirevavod::testing
