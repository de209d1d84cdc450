// The view's property handlers on the manual clock with the recording player backend: "url",
// "paused", the option lists, and the stop and rebuild they drive.
#include <thread>

#include "tests/unit/view/ViewFixture.h"

namespace ruvedirevavod::testing {
namespace {

using OptionList = RuveDirEvavodView::OptionList;

// Calls the view's handlers directly, with no bridge or hop in between.
class PropertyHandlersTest : public ViewFixture {
 protected:
  // A playing stream: loaded, started, its check armed.
  void playAddress(const std::string& text = streamAddress) {
    // Loads the address and advances 0.1 s, so the delayed start fires and the check is armed. The
    // ops so far are then discarded, so each test sees only its own.
    view->updateURL(text);
    mainQueue().advance(seconds(0.1));
    ASSERT_TRUE(view->resumeVerificationWorkItem);
    takeOps();
  }
  // A check counts as armed only if it exists and is not cancelled; a cancelled item that is still
  // held does not count.
  bool checkIsArmed() const {
    return view->resumeVerificationWorkItem && !view->resumeVerificationWorkItem->isCancelled();
  }
};

TEST_F(PropertyHandlersTest, ValidAddressIsLoadedWithoutTheWhiteSpaceAroundIt) {
  // Each text wraps the address in white space, both ASCII and Unicode, including line and
  // paragraph separators and no-break and ideographic spaces. All of it is trimmed before parsing.
  const char* const texts[] = {
      "  rtsp://127.0.0.1:8554/cam\n",
      "\t\r\nrtsp://127.0.0.1:8554/cam \u000B\u000C",
      "\u00A0\u2028rtsp://127.0.0.1:8554/cam\u0085\u3000\u2029",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // A fresh view for each text, so every case creates media1 and takes attempt 1.
    restart();
    view->updateURL(std::string(text));
    ASSERT_TRUE(view->currentURL);
    EXPECT_EQ(view->currentURL->absoluteString(), streamAddress);
    EXPECT_EQ(countOf(std::string("media1 create ") + streamAddress), 1u);
    EXPECT_EQ(view->resumeAttemptID, 1u);
    mainQueue().advance(seconds(0.1));
    EXPECT_EQ(countOf("player1 play"), 1u) << "the play intent starts true";
  }
}

TEST_F(PropertyHandlersTest, BlankAbsentOrUnparsableAddressStopsPlaybackAndClearsTheAddress) {
  // The cases are absent, empty, white space only, a space in the path, an unclosed bracket, a
  // port above 65535, a bad percent escape, braces in the path and a non-ASCII host. Each is
  // treated as no address.
  const std::optional<std::string> texts[] = {
      std::nullopt, "", " \t\n\r ", "rtsp://127.0.0.1:8554/a cam", "http://[::1/x", "rtsp://127.0.0.1:99999/cam",
      "http://host/%zz", "rtsp://host/{cam}", "rtsp://h\u00f6st/cam",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text ? "\"" + *text + "\"" : "absent");
    restart();
    playAddress();
    view->updateURL(text);
    EXPECT_EQ(view->currentURL, std::nullopt);
    EXPECT_FALSE(view->shouldPlayWhenReady);
    EXPECT_EQ(view->resumeVerificationWorkItem, nullptr);
    // The stop clears the drawable first and the media last; the player itself is not released.
    EXPECT_EQ(takeOps(), (Ops{"player1 drawable cleared", "player1 stop", "player1 media cleared"}));
    // The player and its delegate stay; the cancelled check never runs; nothing is reported.
    ASSERT_TRUE(view->mediaPlayer);
    EXPECT_EQ(recorder->delegateOf(1), view);
    // Five seconds covers the 0.7 s check and any reload, so a check left running would show up
    // here.
    mainQueue().advance(seconds(5));
    EXPECT_EQ(takeOps(), Ops{});
    EXPECT_TRUE(errors.empty());
    // Clearing the address keeps the attempt at the load's 1.
    EXPECT_EQ(view->resumeAttemptID, 1u);
  }
}

TEST_F(PropertyHandlersTest, ClearingWithoutAPlayerSendsNothing) {
  // With no player there is nothing to stop, so only the intent and the address are cleared.
  view->updateURL(std::string("  "));
  EXPECT_EQ(takeOps(), Ops{});
  EXPECT_FALSE(view->shouldPlayWhenReady);
  EXPECT_EQ(view->currentURL, std::nullopt);
}

TEST_F(PropertyHandlersTest, SameAddressTwiceLoadsTwice) {
  playAddress();
  // Reporting playing makes the reload stop the running player before it creates the second media.
  // Loading the same text counts as a new load and advances the attempt to 2.
  recorder->setPlaying(true);
  view->updateURL(std::string(streamAddress));
  EXPECT_EQ(view->resumeAttemptID, 2u);
  const Ops ops = takeOps();
  EXPECT_EQ(ops.front(), "player1 isPlaying");
  EXPECT_EQ(ops.at(1), "player1 stop");
  EXPECT_NE(std::find(ops.begin(), ops.end(), std::string("media2 create ") + streamAddress), ops.end());
}

TEST_F(PropertyHandlersTest, AfterAnInvalidAddressALoadWaitsForPausedFalse) {
  // The invalid text clears the intent, so the next load neither starts nor arms a check;
  // setPaused(false) then plays at once and arms it.
  view->updateURL(std::string("not a url"));
  view->updateURL(std::string(streamAddress));
  mainQueue().advance(seconds(1));
  EXPECT_EQ(countOf("player1 play"), 0u) << "loaded without starting";
  EXPECT_EQ(view->resumeVerificationWorkItem, nullptr);

  view->setPaused(false);
  EXPECT_TRUE(view->shouldPlayWhenReady);
  EXPECT_EQ(countOf("player1 play"), 1u);
  EXPECT_TRUE(checkIsArmed());
}

TEST_F(PropertyHandlersTest, AClearedAddressKeepsThePlayerForTheNextAddress) {
  view->initOptions = {"--one"};
  view->updateURL(std::string(streamAddress));
  view->initOptions = {"--two"};  // as a change without an address does: stored only
  view->updateURL(std::nullopt);
  // The second address reuses player1, which was made with "--one", and only gets new media; the
  // stored "--two" is not applied.
  view->updateURL(std::string("rtsp://127.0.0.1:8554/other"));
  EXPECT_EQ(recorder->playersCreated(), 1);
  EXPECT_EQ(countOf("create player1 [--one]"), 1u);
  EXPECT_EQ(countOf("player1 media media2"), 1u);
}

TEST_F(PropertyHandlersTest, PausedFalseAdvancesTheAttemptPlaysAnExistingPlayerAndArmsACheckWithAnAddress) {
  struct Case {
    const char* name;
    bool player;
    bool address;
    Ops ops;
    bool armed;
  };
  // The check is armed whenever there is an address, with or without a player; play is sent only
  // to a player that exists.
  const Case cases[] = {
      {"player and address", true, true, {"player1 play"}, true},
      {"player, address cleared", true, false, {"player1 play"}, false},
      {"address, player creation failed", false, true, {}, true},
      {"neither", false, false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    // Paused first so the load does not start. Player creation is made to fail when the case wants
    // no player, and the address is cleared afterwards when the case wants none.
    if (c.player || c.address) {
      recorder->setFailPlayerCreation(!c.player);
      view->setPaused(true);
      view->updateURL(std::string(streamAddress));
      if (!c.address) view->updateURL(std::nullopt);
      mainQueue().advance(seconds(1));
      recorder->setFailPlayerCreation(false);
    }
    ASSERT_EQ(static_cast<bool>(view->mediaPlayer), c.player);
    const std::uint64_t before = view->resumeAttemptID;
    takeOps();

    view->setPaused(false);
    EXPECT_TRUE(view->shouldPlayWhenReady);
    EXPECT_EQ(view->resumeAttemptID, before + 1);
    EXPECT_EQ(takeOps(), c.ops);
    EXPECT_EQ(checkIsArmed(), c.armed);
    mainQueue().advance(seconds(0.7));
    // At 0.7 s an armed check reads hasVideoOut, but only when there is a player to ask.
    EXPECT_EQ(countOf("player1 hasVideoOut"), c.armed && c.player ? 1u : 0u);
  }
}

TEST_F(PropertyHandlersTest, PausedTrueCancelsTheCheckPausesAndKeepsTheAttempt) {
  playAddress();
  const std::uint64_t before = view->resumeAttemptID;
  const auto check = view->resumeVerificationWorkItem;
  view->setPaused(true);
  EXPECT_FALSE(view->shouldPlayWhenReady);
  // The pause cancels the held check as well as dropping it, so it never runs.
  EXPECT_TRUE(check->isCancelled());
  EXPECT_EQ(view->resumeVerificationWorkItem, nullptr);
  EXPECT_EQ(view->resumeAttemptID, before);
  EXPECT_EQ(takeOps(), Ops{"player1 pause"});
  mainQueue().advance(seconds(5));
  EXPECT_EQ(takeOps(), Ops{}) << "no check, no reload";

  // Without a player, the pause only sets the intent and sends nothing.
  restart();
  view->setPaused(true);
  EXPECT_FALSE(view->shouldPlayWhenReady);
  EXPECT_EQ(takeOps(), Ops{});
}

TEST_F(PropertyHandlersTest, PauseDoesNotWithdrawAPendingDelayedStart) {
  view->updateURL(std::string(streamAddress));
  // The load's start fires 0.1 s after the load, and the pause comes halfway through that delay.
  mainQueue().advance(seconds(0.05));
  view->setPaused(true);
  takeOps();
  // The second 0.05 s completes the delay, and the start still fires because the pause did not
  // withdraw it.
  mainQueue().advance(seconds(0.05));
  EXPECT_EQ(takeOps(), Ops{"player1 play"});
  EXPECT_TRUE(checkIsArmed()) << "armed under the load's attempt, which the pause kept";
  // No video at the 0.7 s check triggers a reload as media2, and that reload follows the paused
  // intent.
  recorder->setHasVideoOut(false);
  mainQueue().advance(seconds(0.7));
  const Ops ops = takeOps();
  EXPECT_EQ(ops.front(), "player1 hasVideoOut");
  EXPECT_NE(std::find(ops.begin(), ops.end(), "media2 create " + std::string(streamAddress)), ops.end())
      << "no video: reloaded";
  mainQueue().advance(seconds(1));
  EXPECT_EQ(countOf("player1 play"), 0u) << "the reload follows the paused intent";
}

// The rebuild: the old player's drawable cleared, stopped, delegate cleared, released; a new one.
Ops rebuild(const std::string& creation, const Ops& mediaOptions) {
  // Player1 is torn down in this order, and player2 is created and given its drawable and
  // delegate. The address is then loaded again as media2, with its media options.
  Ops ops{"player1 drawable cleared", "player1 stop", "player1 delegate cleared", "player1 released", creation,
          "player2 drawable set", "player2 delegate set", "player2 drawable set",
          std::string("media2 create ") + streamAddress};
  for (const auto& o : mediaOptions) ops.push_back("media2 option " + o);
  ops.push_back("player2 media media2");
  return ops;
}

TEST_F(PropertyHandlersTest, OptionListsRebuildThePlayerOnlyWhenTheyDiffer) {
  // The expected media options for the cases that leave the media list at its default.
  const Ops defaultMedia{":network-caching=200", ":rtsp-caching=200"};
  struct Case {
    const char* name;
    OptionList stored;  // initOptions before
    std::optional<OptionList> given;
    bool media;  // applied to mediaOptions instead
    Ops ops;
  };
  // Lists are compared by canonical equivalence, so a precomposed and a decomposed accent match,
  // but order, case and a trailing space each make the lists differ.
  const Case cases[] = {
      {"absent init equals the default", RuveDirEvavodView::defaultInitOptions, std::nullopt, false, {}},
      {"absent media equals the default", RuveDirEvavodView::defaultInitOptions, std::nullopt, true, {}},
      {"the stored list again", {"--a", "--b"}, OptionList{"--a", "--b"}, false, {}},
      {"canonically equivalent", {"--meta-title=caf\u00e9"}, OptionList{"--meta-title=cafe\u0301"}, false, {}},
      {"empty is not the default", RuveDirEvavodView::defaultInitOptions, OptionList{}, false,
       rebuild("create player2 (no options)", defaultMedia)},
      {"order counts", {"--a", "--b"}, OptionList{"--b", "--a"}, false, rebuild("create player2 [--b, --a]", defaultMedia)},
      {"case counts", {"--rtsp-tcp"}, OptionList{"--RTSP-TCP"}, false, rebuild("create player2 [--RTSP-TCP]", defaultMedia)},
      {"white space counts", {"--a"}, OptionList{"--a "}, false, rebuild("create player2 [--a ]", defaultMedia)},
      {"absent after a change is the default again", {"--a"}, std::nullopt, false,
       rebuild("create player2 [--rtsp-tcp]", defaultMedia)},
      {"media options rebuild the player too", RuveDirEvavodView::defaultInitOptions, OptionList{":x"}, true,
       rebuild("create player2 [--rtsp-tcp]", {":x"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    view->initOptions = c.stored;
    // Paused so that the load does not start, which means the rebuilt player also has to stay
    // paused.
    view->setPaused(true);
    view->updateURL(std::string(streamAddress));
    mainQueue().drain();  // the load's presentation steps, which hold the player
    takeOps();

    if (c.media) {
      view->updateOptions(c.given, &RuveDirEvavodView::mediaOptions, RuveDirEvavodView::defaultMediaOptions);
      EXPECT_EQ(view->mediaOptions, c.given.value_or(RuveDirEvavodView::defaultMediaOptions));
    } else {
      view->updateOptions(c.given, &RuveDirEvavodView::initOptions, RuveDirEvavodView::defaultInitOptions);
      // An equal list is not stored: the stored texts stay as they were.
      EXPECT_EQ(view->initOptions, c.ops.empty() ? c.stored : c.given.value_or(RuveDirEvavodView::defaultInitOptions));
    }
    // An equal list sends nothing, and a differing list rebuilds the player as rebuild() lists.
    EXPECT_EQ(takeOps(), c.ops);
    mainQueue().advance(seconds(1));
    EXPECT_EQ(countOf("player2 play"), 0u) << "rebuilt with the intent of the moment: paused";
  }
}

TEST_F(PropertyHandlersTest, RebuiltPlayerStartsWhenTheIntentHolds) {
  playAddress();
  // The intent to play still holds, so player2 starts after the same 0.1 s delay.
  view->updateOptions(OptionList{":y"}, &RuveDirEvavodView::mediaOptions, RuveDirEvavodView::defaultMediaOptions);
  EXPECT_EQ(recorder->playersCreated(), 2);
  EXPECT_TRUE(recorder->isReleased(1));
  mainQueue().advance(seconds(0.1));
  EXPECT_EQ(countOf("player2 play"), 1u);
}

TEST_F(PropertyHandlersTest, OptionChangesWithoutAnAddressAreOnlyStored) {
  playAddress();
  view->updateURL(std::nullopt);
  takeOps();
  // Both lists change while there is no address, so they are stored and no rebuild happens.
  view->updateOptions(OptionList{}, &RuveDirEvavodView::initOptions, RuveDirEvavodView::defaultInitOptions);
  view->updateOptions(OptionList{":z"}, &RuveDirEvavodView::mediaOptions, RuveDirEvavodView::defaultMediaOptions);
  EXPECT_EQ(view->initOptions, OptionList{});
  EXPECT_EQ(view->mediaOptions, OptionList{":z"});
  EXPECT_EQ(takeOps(), Ops{});

  // The existing player keeps its options; the new media options apply at the next load.
  view->updateURL(std::string(streamAddress));
  EXPECT_EQ(recorder->playersCreated(), 1);
  // The next load keeps player1 with its old init options but applies ":z" to the new media.
  EXPECT_EQ(countOf("media2 option :z"), 1u);
}

TEST_F(PropertyHandlersTest, ADestroyedViewIgnoresEveryHandler) {
  playAddress();
  // Every handler returns early for a destroyed view, so none of the calls below changes state or
  // sends an op.
  view->isDestroyed = true;
  const auto url = view->currentURL;
  const auto attempt = view->resumeAttemptID;
  view->updateURL(std::nullopt);
  view->updateURL(std::string("rtsp://127.0.0.1:8554/other"));
  view->setPaused(true);
  view->setPaused(false);
  view->updateOptions(OptionList{}, &RuveDirEvavodView::initOptions, RuveDirEvavodView::defaultInitOptions);
  view->updateOptions(OptionList{}, &RuveDirEvavodView::mediaOptions, RuveDirEvavodView::defaultMediaOptions);
  EXPECT_EQ(takeOps(), Ops{});
  EXPECT_EQ(view->currentURL, url);
  EXPECT_EQ(view->resumeAttemptID, attempt);
  EXPECT_TRUE(view->shouldPlayWhenReady);
  EXPECT_EQ(view->initOptions, RuveDirEvavodView::defaultInitOptions);
  EXPECT_EQ(view->mediaOptions, RuveDirEvavodView::defaultMediaOptions);
  view->isDestroyed = false;  // let teardown run as usual
}

TEST_F(PropertyHandlersTest, PlayerWorkFromAnotherThreadIsQueuedAndSkipsAGoneView) {
  playAddress();
  // Called from another thread, stopPlayback only queues its work on the main queue, and the ops
  // appear once the queue drains.
  std::thread([&] { view->stopPlayback(); }).join();
  EXPECT_EQ(takeOps(), Ops{}) << "queued, not run on the calling thread";
  mainQueue().drain();
  EXPECT_EQ(takeOps(), (Ops{"player1 drawable cleared", "player1 stop", "player1 media cleared"}));

  std::thread([&] { view->recreatePlayer(); }).join();
  EXPECT_EQ(takeOps(), Ops{});
  mainQueue().drain();
  EXPECT_EQ(recorder->playersCreated(), 2);
  EXPECT_TRUE(allOnMainThread());

  // Held weakly: once the view is gone the queued work does nothing.
  std::thread([&] { view->recreatePlayer(); }).join();
  view.reset();
  takeOps();
  mainQueue().drain();
  EXPECT_EQ(recorder->playersCreated(), 2);
}

}  // namespace
}  // namespace ruvedirevavod::testing
