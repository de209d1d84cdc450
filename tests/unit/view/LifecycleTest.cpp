// Application lifecycle: the drawable away in the background, then the quick resume or a reload.
#include <limits>

#include "tests/unit/view/ViewFixture.h"

namespace ruvedirevavod::testing {
namespace {

using platform::uikit::UIApplicationDidBecomeActiveNotification;
using platform::uikit::UIApplicationDidEnterBackgroundNotification;
using platform::uikit::UIApplicationWillEnterForegroundNotification;

using LifecycleTest = ViewFixture;

// The four operations a reload writes after the first load: a second media object for the stream,
// its two caching options, then handing it to the existing player. A reload therefore reuses
// player1 and never creates a new one.
const std::string reloadOps[] = {
    std::string("media2 create ") + streamAddress, "media2 option :network-caching=200",
    "media2 option :rtsp-caching=200", "player1 media media2"};

// A linear search of the log, used where only the presence of an operation matters and not its
// position or the log's length.
bool contains(const Ops& ops, const std::string& op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); }

// A table for the didBecomeActive handler. Each row sets player presence, the pre-background
// playing flag, the play intent, the time away and whether an address is stored, then checks which
// of five outcomes follows.
TEST_F(LifecycleTest, DidBecomeActiveOutcomeTable) {
  // The outcomes are: nothing at all; reattaching the drawable without touching playback; drawable
  // plus a new attempt that quick-resumes or reloads; or a full first load when there is no
  // player.
  enum class Outcome { nothing, drawableOnly, drawableAndQuickResume, drawableAndReload, reload };
  struct Case {
    bool player;
    bool wasPlaying;
    bool intent;
    // Seconds subtracted from the wall clock. A negative value puts the background date in the
    // future, as when the clock was set back.
    std::optional<double> away;  // none: no background date
    bool address;
    Outcome outcome;
  };
  // With a player and playback wanted, being away more than 3 s reloads when an address is stored;
  // with no address it only reattaches the drawable. An absence of 3 s or less, a missing date or
  // a negative time quick-resumes. Without a player, wanted playback and an address give a full
  // load whatever the time away.
  const Case cases[] = {
      {true, false, false, 10.0, true, Outcome::drawableOnly},
      {true, false, false, std::nullopt, true, Outcome::drawableOnly},
      {true, true, false, 10.0, true, Outcome::drawableAndReload},
      {true, false, true, 3.5, true, Outcome::drawableAndReload},
      {true, true, true, 10.0, false, Outcome::drawableOnly},
      {true, false, true, 3.0, true, Outcome::drawableAndQuickResume},
      {true, true, false, std::nullopt, false, Outcome::drawableAndQuickResume},
      {true, false, true, -30.0, true, Outcome::drawableAndQuickResume},
      {true, false, true, 0.5, false, Outcome::drawableAndQuickResume},
      {false, false, true, 0.5, true, Outcome::reload},
      {false, true, false, std::nullopt, true, Outcome::reload},
      {false, false, true, 10.0, true, Outcome::reload},
      {false, false, true, 10.0, false, Outcome::nothing},
      {false, false, false, 10.0, true, Outcome::nothing},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(row++));
    // A fresh view, backend and queue for each row, so attempt ids and player/media numbering do
    // not carry over between rows.
    restart();
    if (c.player) {
      loadAddress(streamAddress, false);
      // Draining runs the load's queued presentation steps. The 0.1 s start stays pending, because
      // drain lets no time pass.
      mainQueue().drain();
    }
    if (c.address) {
      view->currentURL = url();
    } else {
      view->currentURL.reset();
    }
    view->wasPlayingBeforeBackground = c.wasPlaying;
    view->shouldPlayWhenReady = c.intent;
    // Rows without a time leave the background date unset.
    if (c.away) view->lastBackgroundDate = wall->now() - seconds(*c.away);
    const auto attempt = view->resumeAttemptID;
    // The setup's log is discarded, so the three captures below hold only what the notification
    // caused.
    takeOps();

    post(UIApplicationDidBecomeActiveNotification);
    // The log is split three ways: what the handler did inline, what it queued for the current
    // turn, and what the 0.1 s delayed start added.
    const Ops inline_ = takeOps();
    mainQueue().drain();
    const Ops queued = takeOps();
    mainQueue().advance(seconds(0.1));
    const Ops started = takeOps();

    // Whatever the outcome, the handler consumes the background flag and date, so a later
    // activation cannot act on them again.
    EXPECT_FALSE(view->wasPlayingBeforeBackground);
    EXPECT_FALSE(view->lastBackgroundDate);
    EXPECT_EQ(view->shouldPlayWhenReady, c.intent) << "the play intent is never changed";
    switch (c.outcome) {
      case Outcome::nothing:
        EXPECT_EQ(inline_, Ops{});
        EXPECT_EQ(queued, Ops{});
        EXPECT_EQ(view->resumeAttemptID, attempt);
        break;
      case Outcome::drawableOnly:
        EXPECT_EQ(inline_, Ops{"player1 drawable set"});
        EXPECT_EQ(queued, Ops{});
        EXPECT_EQ(started, Ops{});
        EXPECT_EQ(view->resumeAttemptID, attempt);
        break;
      case Outcome::drawableAndQuickResume:
        EXPECT_EQ(inline_, Ops{"player1 drawable set"});
        EXPECT_EQ(queued, Ops{"player1 play"}) << "queued, in a later turn";
        EXPECT_EQ(view->resumeAttemptID, attempt + 1);
        // A quick resume arms the resume check only when an address is stored.
        EXPECT_EQ(static_cast<bool>(view->resumeVerificationWorkItem), c.address);
        break;
      case Outcome::drawableAndReload:
        ASSERT_GE(inline_.size(), 2u);
        EXPECT_EQ(inline_[0], "player1 drawable set");
        // The reload's four operations close the inline log; any other steps the reload writes
        // come before them.
        EXPECT_TRUE(std::equal(std::begin(reloadOps), std::end(reloadOps), inline_.end() - 4));
        EXPECT_EQ(view->resumeAttemptID, attempt + 1);
        EXPECT_EQ(started, Ops{"player1 play"}) << "reloaded with play";
        break;
      case Outcome::reload:
        ASSERT_FALSE(inline_.empty());
        // With no player the activation runs a full first load, so the log opens with player
        // creation and uses media1.
        EXPECT_EQ(inline_[0], "create player1 [--rtsp-tcp]");
        EXPECT_TRUE(contains(inline_, std::string("media1 create ") + streamAddress));
        EXPECT_EQ(view->resumeAttemptID, attempt + 1);
        EXPECT_EQ(started, Ops{"player1 play"}) << "loaded with play";
        break;
    }
  }
}

// Only the wall clock moves while the app is away; the queue's monotonic clock stays still, so the
// time away is measured from the stored wall date.
TEST_F(LifecycleTest, TripAwayReloadsOnlyAfterMoreThanThreeSecondsOnTheWallClock) {
  struct Case {
    const char* name;
    platform::dispatch::Duration away;
    bool reload;
  };
  // The boundary is strict: exactly 3.0 s quick-resumes, and one nanosecond more reloads. A clock
  // set back gives a negative time away, which never reloads.
  const Case cases[] = {
      {"no time", seconds(0), false},
      {"exactly 3.0 s", seconds(3.0), false},
      {"a moment more", seconds(3.0) + oneTick, true},
      {"wall clock set back", -seconds(600), false},
      {"wall clock set forward", std::chrono::hours(2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    recorder->setHasVideoOut(true);
    loadAddress();
    // With video output reported, the check armed by the play at 0.1 s would end the cycle, but it
    // is still pending when the app goes to the background.
    mainQueue().advance(seconds(0.1));  // playing; the check is pending
    const auto pending = view->resumeVerificationWorkItem;
    const auto media = view->mediaPlayer->media();
    takeOps();

    post(UIApplicationDidEnterBackgroundNotification);
    // Backgrounding asks the player whether it is playing, records the answer and only detaches
    // the drawable. The media stays loaded.
    EXPECT_EQ(takeOps(), (Ops{"player1 isPlaying", "player1 drawable cleared"}))
        << "neither paused nor stopped";
    EXPECT_TRUE(pending->isCancelled());
    EXPECT_TRUE(view->wasPlayingBeforeBackground);
    EXPECT_EQ(view->lastBackgroundDate, wall->now());
    EXPECT_EQ(view->mediaPlayer->media(), media);

    wall->advance(c.away);
    post(UIApplicationWillEnterForegroundNotification);
    // Foregrounding only reattaches the drawable; the quick-resume-or-reload decision waits for
    // didBecomeActive.
    EXPECT_EQ(takeOps(), Ops{"player1 drawable set"});

    const auto attempt = view->resumeAttemptID;
    view->shouldPlayWhenReady = false;  // the player's own answer decides
    post(UIApplicationDidBecomeActiveNotification);
    const Ops ops = takeOps();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0], "player1 drawable set");
    EXPECT_EQ(view->resumeAttemptID, attempt + 1);
    if (c.reload) {
      EXPECT_TRUE(contains(ops, std::string("media2 create ") + streamAddress));
    } else {
      EXPECT_EQ(ops, Ops{"player1 drawable set"});
      mainQueue().drain();
      EXPECT_EQ(takeOps(), Ops{"player1 play"}) << "the same media plays on";
    }
    // 0.8 s covers both the quick resume's check at 0.7 s and the reload's 0.1 s start followed by
    // its 0.7 s check, so either path asks for video output exactly once.
    mainQueue().advance(seconds(0.8));
    EXPECT_EQ(countOf("player1 hasVideoOut"), 1u) << "a fresh check follows either way";
    EXPECT_EQ(recorder->playersCreated(), 1);
  }
}

// With no player, backgrounding records the date but leaves wasPlaying false and logs no player
// operation.
TEST_F(LifecycleTest, BackgroundWithoutPlayerNotesTheTimeOnly) {
  post(UIApplicationDidEnterBackgroundNotification);
  post(UIApplicationWillEnterForegroundNotification);
  EXPECT_FALSE(view->wasPlayingBeforeBackground);
  EXPECT_EQ(view->lastBackgroundDate, wall->now());
  EXPECT_TRUE(recorder->texts().empty());
}

// An activation without a background stay still starts a new attempt. The old check due at 0.8 s
// is cancelled, and a fresh one is timed from the activation at 0.4 s, so it runs at 1.1 s, finds
// no video and reloads.
TEST_F(LifecycleTest, BecomingActiveWithoutBackgroundCancelsThePendingCheckAndArmsAFreshOne) {
  recorder->setHasVideoOut(false);
  loadAddress();
  mainQueue().advance(seconds(0.4));  // played at 0.1; its check is due at 0.8
  const auto pending = view->resumeVerificationWorkItem;
  takeOps();

  post(UIApplicationDidBecomeActiveNotification);
  EXPECT_TRUE(pending->isCancelled());
  // The load made attempt 1 and the activation made attempt 2.
  EXPECT_EQ(view->resumeAttemptID, 2u);
  mainQueue().drain();
  EXPECT_EQ(takeOps(), (Ops{"player1 drawable set", "player1 play"}));

  mainQueue().advance(seconds(0.7) - oneTick);  // past the old check's instant
  EXPECT_EQ(takeOps(), Ops{});
  mainQueue().advance(oneTick);
  const Ops ops = takeOps();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops[0], "player1 hasVideoOut");
  EXPECT_TRUE(contains(ops, std::string("media2 create ") + streamAddress));
}

// The quick resume increments the id with unsigned wrap-around, so the largest value plus one
// gives 0.
TEST_F(LifecycleTest, QuickResumeWrapsTheCounter) {
  loadAddress(streamAddress, false);
  view->resumeAttemptID = std::numeric_limits<std::uint64_t>::max();
  post(UIApplicationDidBecomeActiveNotification);
  EXPECT_EQ(view->resumeAttemptID, 0u);
}

// Setting isDestroyed between queuing and running turns the queued play into a no-op, and no check
// gets armed.
TEST_F(LifecycleTest, DestroyedViewIgnoresEveryNotificationAndAQueuedQuickResume) {
  loadAddress();
  mainQueue().advance(seconds(0.1));
  post(UIApplicationDidBecomeActiveNotification);  // quick resume queued
  view->isDestroyed = true;
  takeOps();
  mainQueue().drain();
  EXPECT_EQ(takeOps(), Ops{}) << "the queued quick resume does nothing";
  EXPECT_FALSE(view->resumeVerificationWorkItem);

  // A check and background state are set up by hand, so the test can see whether any handler
  // touches them.
  view->scheduleResumeVerification(view->resumeAttemptID);  // a pending check, due in 0.7 s
  const auto pending = view->resumeVerificationWorkItem;
  ASSERT_TRUE(pending);
  const auto attempt = view->resumeAttemptID;
  view->lastBackgroundDate = wall->now() - seconds(10);
  view->wasPlayingBeforeBackground = true;

  for (const char* name : {UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                           UIApplicationDidBecomeActiveNotification}) {
    post(name);
  }
  // 0.6 s stays under the check's 0.7 s delay, so the empty log reflects only the handlers.
  mainQueue().advance(seconds(0.6));  // the pending check has not run yet
  EXPECT_EQ(takeOps(), Ops{}) << "no handler did anything";
  EXPECT_FALSE(pending->isCancelled());
  EXPECT_EQ(view->resumeAttemptID, attempt);
  EXPECT_TRUE(view->wasPlayingBeforeBackground);
  EXPECT_EQ(view->lastBackgroundDate, wall->now() - seconds(10));
}

// Dropping the last outside reference frees the view even with a quick resume queued. The later
// turn then plays nothing, and the player is released.
TEST_F(LifecycleTest, AQueuedQuickResumeDoesNotKeepAReleasedViewAlive) {
  loadAddress();
  mainQueue().advance(seconds(0.1));
  post(UIApplicationDidBecomeActiveNotification);  // quick resume queued for a later turn
  takeOps();
  std::weak_ptr<RuveDirEvavodView> weak = view;
  view.reset();
  EXPECT_TRUE(weak.expired()) << "the queued quick resume holds the view";
  mainQueue().drain();
  EXPECT_EQ(countOf("player1 play"), 0u);
  EXPECT_TRUE(recorder->isReleased(1));
}

// The observer blocks hold the view only weakly. After the view goes, its three registrations
// remain in the center, and posting to them logs nothing.
TEST_F(LifecycleTest, RegistrationsNeverKeepTheViewAlive) {
  post(UIApplicationDidEnterBackgroundNotification);
  ASSERT_TRUE(view->lastBackgroundDate) << "registered";
  // Forget the tokens without removing them: the view goes while its blocks stay registered.
  const auto tokens = view->lifecycleObservers;
  view->lifecycleObservers.clear();
  std::weak_ptr<RuveDirEvavodView> weak = view;
  view.reset();
  EXPECT_TRUE(weak.expired());
  auto& center = platform::foundation::NotificationCenter::defaultCenter();
  EXPECT_EQ(center.observerCount(), observersBefore + 3);
  for (const char* name : {UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                           UIApplicationDidBecomeActiveNotification}) {
    post(name);
  }
  mainQueue().drain();
  EXPECT_TRUE(recorder->texts().empty());
  // The registrations are removed by hand so they do not outlive this test in the shared default
  // center.
  for (const auto& token : tokens) center.removeObserver(token);
}

}  // namespace
}  // namespace ruvedirevavod::testing
