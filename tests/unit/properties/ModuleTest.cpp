// RuveDirEvavodModule through the framework, as the script uses it: the definition, the property
// hops and the order of their handlers, and "retry".
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "RuveDirEvavod/RuveDirEvavodModule.h"
#include "platform/modules/ModuleType.h"
#include "platform/modules/ScriptBridge.h"
#include "tests/unit/view/ViewFixture.h"

namespace ruvedirevavod::testing {
namespace {

using nlohmann::json;
using platform::modules::AsyncResult;
using platform::modules::ModuleDefinition;
using platform::modules::ModuleType;
using platform::modules::NativeView;
using platform::modules::ScriptBridge;
using platform::modules::ViewTag;

// Another module with a view of another type, and a function that holds the shared queue until
// the test opens its gate.
class OtherView : public NativeView {
 public:
  using NativeView::NativeView;
};
// A second module registered beside the player module. Its view type gives tests a placed view
// that retry has to reject, and its "hold" function blocks the shared call queue while the gate is
// closed.
class OtherModule : public platform::modules::Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    return ModuleDefinition()
        .name("Other")
        .view(platform::modules::ViewDefinition::of<OtherView>())
        .asyncFunction("hold", [] {
          // Waits on the static gate. gateOpen starts true, so "hold" returns at once unless a
          // test closed the gate first.
          std::unique_lock lock(gateMutex);
          gateChanged.wait(lock, [] { return gateOpen; });
        });
  }
  // Changes the gate under its mutex and wakes every waiting "hold" call; TearDown opens it so
  // that no call stays blocked after a test.
  static void setGate(bool open) {
    std::lock_guard lock(gateMutex);
    gateOpen = open;
    gateChanged.notify_all();
  }
  static inline std::mutex gateMutex;
  static inline std::condition_variable gateChanged;
  static inline bool gateOpen = true;
};

// A clock that stops the first thread other than the main one that reads it until the test lets
// it go: the retry body reads it as it queues its work on the main queue.
class GatedClock : public platform::dispatch::MonotonicClock {
 public:
  // Only a thread other than the one that built the clock can stop here, and only on the first
  // such read. Later reads, and every read on the main thread, return the default time point at
  // once.
  platform::dispatch::TimePoint now() const override {
    if (std::this_thread::get_id() != mainThread_) {
      std::unique_lock lock(mutex_);
      if (!reached_) {
        reached_ = true;
        changed_.notify_all();
        // Waiting releases mutex_, so waitUntilReached and open can run while this thread is
        // parked.
        changed_.wait(lock, [this] { return open_; });
      }
    }
    return {};
  }
  bool isManual() const override { return true; }
  // Returns false if no other thread has read the clock within ten seconds, so the test fails
  // instead of hanging.
  bool waitUntilReached() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return reached_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  // Captured at construction, so the clock has to be created on the main thread for the gating to
  // single out the right thread.
  const std::thread::id mainThread_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // Mutable because now() is const yet has to record that it was reached.
  mutable bool reached_ = false;
  bool open_ = false;
};

class ModuleTest : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    view.reset();  // the fixture's own view; the script places ours
    // Both modules are registered before the bridge is built. The view is placed afterwards, so it
    // gets a tag the bridge knows, and onError payloads collect in errors for later checks.
    module = context->registerModule(ModuleType::of<RuveDirEvavodModule>());
    context->registerModule(ModuleType::of<OtherModule>());
    bridge = std::make_unique<ScriptBridge>(context);
    tag = bridge->placeView("RuveDirEvavod");
    view = context->findView<RuveDirEvavodView>(tag);
    bridge->addListener(tag, "onError", [this](const json& p) { errors.push_back(p); });
  }
  void TearDown() override {
    // Opens the gate before the bridge goes, so a "hold" call left waiting by a failed test cannot
    // block teardown.
    OtherModule::setGate(true);
    bridge.reset();
    context = std::make_shared<platform::modules::ModuleContext>();  // a fresh one for restart()
    module.reset();
    ViewFixture::TearDown();
  }

  AsyncResult retry(ViewTag which) { return await(bridge->callAsync("RuveDirEvavod", "retry", {which})); }
  // Waits at most ten seconds. On a timeout it records a failure and returns a default
  // AsyncResult, so the test goes on instead of blocking in get().
  static AsyncResult await(std::future<AsyncResult> future) {
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the call did not settle";
      return {};
    }
    return future.get();
  }
  // Expects setProperties to report no conversion errors; the handlers themselves run only when
  // the main queue is turned.
  void set(const json& changes) { EXPECT_TRUE(bridge->setProperties(tag, changes).empty()); }
  // The setter of one property, called the way the framework calls it.
  void callSetter(const std::string& name, const json& value) {
    // Finds the setter in the module's view definition and applies it directly. This skips the
    // framework's pass, so the test chooses the order of the hops.
    context->modules().find("RuveDirEvavod")->definition.view()->property(name)->apply(view, &value);
  }
  std::string notFound(ViewTag which) {
    // Builds the rejection message retry gives for a tag; tag 7, for example, ends in "with tag
    // '7'".
    return "Unable to find the 'RuveDirEvavodView' view with tag '" + std::to_string(which) + "'";
  }

  std::shared_ptr<platform::modules::Module> module;
  std::unique_ptr<ScriptBridge> bridge;
  ViewTag tag = 0;
};

TEST_F(ModuleTest, DefinitionNamesTheModuleItsViewSixTypedPropertiesThreeEventsAndRetry) {
  const auto definition = module->definition();
  EXPECT_EQ(definition.name(), "RuveDirEvavod");
  ASSERT_TRUE(definition.view());
  EXPECT_EQ(definition.view()->name(), "RuveDirEvavodView");
  std::vector<std::string> properties;
  for (const auto& p : definition.view()->properties()) properties.push_back(p.name() + ": " + p.typeName());
  EXPECT_EQ(properties, (std::vector<std::string>{
                            "url: optional text", "paused: flag", "initOptions: optional list of texts",
                            "mediaOptions: optional list of texts", "videoAspectRatio: optional text",
                            "resizeMode: optional text"}));
  EXPECT_EQ(definition.view()->eventNames(), (std::vector<std::string>{"onLoad", "onPlaying", "onError"}));
  ASSERT_EQ(definition.asyncFunctions().size(), 1u);
  EXPECT_EQ(definition.asyncFunctions()[0].name(), "retry");
  EXPECT_EQ(definition.asyncFunctions()[0].argumentCount(), 1u);
  // The placed view was built with the context, and all three events reach its dispatchers.
  EXPECT_EQ(view->appContext(), context);
  for (const char* event : {"onLoad", "onPlaying", "onError"}) EXPECT_TRUE(bridge->addListener(tag, event, {}));
}

TEST_F(ModuleTest, ASetterOnTheMainThreadReturnsBeforeItsHandlerRuns) {
  set({{"url", streamAddress}});
  EXPECT_EQ(view->currentURL, std::nullopt);
  EXPECT_EQ(takeOps(), Ops{});
  // Five hops ("paused", never set, has none), one turn each; "url" is the fourth (name order).
  for (int turn = 0; turn < 3; ++turn) ASSERT_TRUE(mainQueue().runOnce());
  EXPECT_EQ(view->currentURL, std::nullopt);
  ASSERT_TRUE(mainQueue().runOnce());
  ASSERT_TRUE(view->currentURL);
  EXPECT_EQ(view->currentURL->absoluteString(), streamAddress);
}

TEST_F(ModuleTest, EveryPassReloadsTheAddressWhicheverPropertyChanged) {
  set({{"url", streamAddress}, {"paused", true}});
  mainQueue().drain();
  ASSERT_EQ(recorder->mediaCreated(), 1);
  const json changes[] = {
      {{"url", streamAddress}},         {{"paused", true}},        {{"initOptions", nullptr}},
      {{"mediaOptions", nullptr}},      {{"videoAspectRatio", "16:9"}}, {{"resizeMode", "cover"}},
  };
  // The first pass made one load, and every later pass has to add one, even when the new value
  // equals the old one.
  int loads = 1;
  for (const auto& change : changes) {
    SCOPED_TRACE(change.dump());
    set(change);
    mainQueue().drain();
    EXPECT_EQ(recorder->mediaCreated(), ++loads);
    EXPECT_EQ(recorder->playersCreated(), 1) << "equal option lists rebuild nothing";
  }
  // A second of clock time lets any delayed start fire; none does, because "paused" stayed true.
  mainQueue().advance(seconds(1));
  EXPECT_EQ(countOf("player1 play"), 0u) << "paused all along";
  EXPECT_EQ(view->desiredResizeMode, ResizeMode::cover);
  EXPECT_EQ(view->desiredAspectRatio, "16:9");
}

TEST_F(ModuleTest, TheOrderOfTheSettersDecidesTheOrderOfTheHandlers) {
  // "url" then "paused" true: the load still has the intent to play, and its start is not withdrawn.
  callSetter("url", streamAddress);
  callSetter("paused", true);
  mainQueue().drain();
  mainQueue().advance(seconds(0.1));
  EXPECT_EQ(countOf("player1 play"), 1u);

  // "paused" true then "url": the load comes after the pause and starts nothing.
  restart();
  callSetter("paused", true);
  callSetter("url", streamAddress);
  mainQueue().drain();
  mainQueue().advance(seconds(0.1));
  EXPECT_EQ(countOf("player1 play"), 0u);

  // The framework's own pass puts "paused" before "url".
  restart();
  set({{"url", streamAddress}, {"paused", true}});
  mainQueue().advance(seconds(1));
  EXPECT_EQ(countOf("player1 play"), 0u);
}

TEST_F(ModuleTest, ValuesThatDoNotConvertLeaveTheViewAsItWas) {
  set({{"url", streamAddress}, {"paused", true}, {"initOptions", {"--a"}}});
  mainQueue().drain();
  const int loads = recorder->mediaCreated();

  // None of the values converts: 5 is not text, the list holds a number, and null is not a flag.
  // Each gives one error, and its setter is skipped.
  const auto errors = bridge->setProperties(tag, {{"url", 5}, {"initOptions", {"--b", 2}}, {"paused", nullptr}});
  ASSERT_EQ(errors.size(), 3u);
  mainQueue().drain();
  EXPECT_EQ(view->currentURL->absoluteString(), streamAddress);
  EXPECT_EQ(view->initOptions, RuveDirEvavodView::OptionList{"--a"});
  // The earlier pause stands, because the null was not turned into false.
  EXPECT_FALSE(view->shouldPlayWhenReady);
  EXPECT_EQ(recorder->mediaCreated(), loads) << "the \"url\" setter was skipped: no reload";
  EXPECT_EQ(recorder->playersCreated(), 1);
}

TEST_F(ModuleTest, PausedNeverSetDoesNotReachItsHandler) {
  set({{"url", streamAddress}});
  mainQueue().drain();
  // Attempt 1 comes from the load; a "paused" handler run with false would have advanced it to 2.
  EXPECT_EQ(view->resumeAttemptID, 1u) << "only the load took an attempt";
  EXPECT_TRUE(view->shouldPlayWhenReady);
}

TEST_F(ModuleTest, QueuedHopsHoldAViewTheScriptLetGoOf) {
  set({{"url", streamAddress}});
  // After this, the queued hops hold the only strong references, so the view outlives the script's
  // release until the queue is drained.
  std::weak_ptr<RuveDirEvavodView> weak = view;
  view.reset();
  bridge->releaseView(tag);
  ASSERT_FALSE(weak.expired());
  mainQueue().drain();
  EXPECT_EQ(recorder->mediaCreated(), 1) << "the hops ran on the view";
  EXPECT_TRUE(weak.expired()) << "and let it go after the last of them";
  EXPECT_TRUE(recorder->isReleased(1));
}

TEST_F(ModuleTest, RetryRejectsATagWithoutAPlayerView) {
  const ViewTag other = bridge->placeView("Other");
  // Three kinds of miss: a tag whose view is of the other type, a tag never placed, and a negative
  // tag. Each is rejected with the same code and a message naming that tag.
  for (const ViewTag which : {other, tag + 1000, ViewTag{-1}}) {
    SCOPED_TRACE(which);
    const AsyncResult result = retry(which);
    EXPECT_FALSE(result.resolved);
    EXPECT_EQ(result.code, "ERR_VIEW_NOT_FOUND");
    EXPECT_EQ(result.message, notFound(which));
  }
  mainQueue().drain();
  // A rejected retry queues no work, so no player operation follows.
  EXPECT_EQ(takeOps(), Ops{});
}

TEST_F(ModuleTest, RetryFindsTheContextGoneWhenItWaitedBehindAnotherCall) {
  // With the gate closed, "hold" occupies the shared queue, and the retry call queued next waits
  // behind it.
  OtherModule::setGate(false);
  auto held = bridge->callAsync("Other", "hold", json::array());
  auto call = bridge->callAsync("RuveDirEvavod", "retry", {tag});
  // The script and the framework let go of the context while the call waits its turn.
  view.reset();
  bridge.reset();
  // Retry runs only after the gate opens and then finds the context gone, so it rejects with the
  // not-found message for its tag.
  context.reset();
  OtherModule::setGate(true);
  EXPECT_TRUE(await(std::move(held)).resolved);
  const AsyncResult result = await(std::move(call));
  EXPECT_FALSE(result.resolved);
  EXPECT_EQ(result.message, notFound(tag));
}

TEST_F(ModuleTest, RetryWithoutAnAddressResolvesAndDoesNothing) {
  set({{"paused", true}});
  mainQueue().drain();
  takeOps();
  EXPECT_TRUE(retry(tag).resolved);
  mainQueue().advance(seconds(1));
  EXPECT_FALSE(view->shouldPlayWhenReady);
  EXPECT_EQ(takeOps(), Ops{});

  // A destroyed view: resolves, nothing changes.
  set({{"url", streamAddress}});
  mainQueue().drain();
  takeOps();
  // Marked destroyed so that the retry step skips the view; the flag is cleared afterwards so
  // teardown works as usual.
  view->isDestroyed = true;
  EXPECT_TRUE(retry(tag).resolved);
  mainQueue().advance(seconds(1));
  EXPECT_FALSE(view->shouldPlayWhenReady);
  EXPECT_EQ(takeOps(), Ops{});
  view->isDestroyed = false;
}

TEST_F(ModuleTest, RetryAfterAFailedPlayerCreationTriesAgainAndPlays) {
  // The failed creation reports one onError with the message and the address, and it leaves the
  // intent false.
  recorder->setFailPlayerCreation(true);
  set({{"url", streamAddress}});
  mainQueue().drain();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], (json{{"message", "Failed to create VLC player"}, {"url", streamAddress}}));
  EXPECT_FALSE(view->shouldPlayWhenReady);

  recorder->setFailPlayerCreation(false);
  EXPECT_TRUE(retry(tag).resolved);
  // Retry resolves once its step is queued; the player is built only when the main queue is
  // drained.
  EXPECT_EQ(recorder->playersCreated(), 0) << "the step runs on the main queue";
  mainQueue().drain();
  EXPECT_TRUE(view->shouldPlayWhenReady);
  EXPECT_EQ(recorder->playersCreated(), 1);
  mainQueue().advance(seconds(0.1));
  EXPECT_EQ(countOf("player1 play"), 1u);
}

TEST_F(ModuleTest, AfterAnInvalidAddressRetryRestartsPlayback) {
  set({{"url", "rtsp://127.0.0.1:8554/a cam"}});
  set({{"url", streamAddress}});
  mainQueue().advance(seconds(1));
  EXPECT_EQ(recorder->mediaCreated(), 1);
  EXPECT_EQ(countOf("player1 play"), 0u) << "the invalid address cleared the intent";
  EXPECT_TRUE(retry(tag).resolved);
  mainQueue().advance(seconds(0.1));
  EXPECT_TRUE(view->shouldPlayWhenReady);
  EXPECT_EQ(countOf("player1 play"), 1u);
}

TEST_F(ModuleTest, RetryWhilePausedLoadsAndPlaysUntilTheNextPause) {
  set({{"url", streamAddress}, {"paused", true}});
  mainQueue().drain();
  // Retry sets the intent to play even though "paused" was last true, so playback starts after the
  // delayed start; a new "paused" true then pauses it.
  EXPECT_TRUE(retry(tag).resolved);
  mainQueue().advance(seconds(0.1));
  EXPECT_EQ(countOf("player1 play"), 1u);
  takeOps();
  set({{"paused", true}});
  mainQueue().drain();
  EXPECT_EQ(countOf("player1 pause"), 1u);
}

TEST_F(ModuleTest, TwoRetriesInARowLoadTwiceAndAQueuedAddressComesFirst) {
  set({{"url", streamAddress}});
  mainQueue().drain();
  // Each retry advances the attempt and makes one load, so two calls give attempt + 2 and loads +
  // 2.
  const std::uint64_t attempt = view->resumeAttemptID;
  const int loads = recorder->mediaCreated();
  EXPECT_TRUE(retry(tag).resolved);
  EXPECT_TRUE(retry(tag).resolved);
  mainQueue().drain();
  EXPECT_EQ(view->resumeAttemptID, attempt + 2);
  EXPECT_EQ(recorder->mediaCreated(), loads + 2);

  // A "url" hop already queued runs before the step, which then loads the new address.
  const std::string next = "rtsp://127.0.0.1:8554/next";
  set({{"url", next}});
  EXPECT_TRUE(retry(tag).resolved);
  takeOps();
  mainQueue().drain();
  // With loads at 1, the queued "url" hop makes media4, and the retry step then makes media5; both
  // use the new address.
  EXPECT_EQ(countOf("media" + std::to_string(loads + 3) + " create " + next), 1u);
  EXPECT_EQ(countOf("media" + std::to_string(loads + 4) + " create " + next), 1u);
}

TEST_F(ModuleTest, RetryForAViewGoneBeforeItsStepDoesNothing) {
  set({{"url", streamAddress}});
  mainQueue().drain();
  EXPECT_TRUE(retry(tag).resolved);
  std::weak_ptr<RuveDirEvavodView> weak = view;
  view.reset();
  bridge->releaseView(tag);
  mainQueue().drain();  // the aspect-ratio step of the load held it until now
  EXPECT_TRUE(weak.expired());
  // The step found the view gone and loaded nothing, so only the first load counts.
  EXPECT_EQ(recorder->mediaCreated(), 1);
}

TEST_F(ModuleTest, RetryNeverTearsDownTheViewOnTheSharedQueue) {
  // The gated clock replaces the main queue's clock. The call thread's first read, made while
  // retry queues its step, parks inside now().
  const auto gate = std::make_shared<GatedClock>();
  mainQueue().reset(gate);
  set({{"url", streamAddress}});
  mainQueue().drain();  // the view has its player
  ASSERT_EQ(recorder->playersCreated(), 1);

  auto call = bridge->callAsync("RuveDirEvavod", "retry", {tag});
  ASSERT_TRUE(gate->waitUntilReached()) << "the body found the view and queues its work";
  // The script lets go of the view while the body holds it.
  std::weak_ptr<RuveDirEvavodView> weak = view;
  view.reset();
  bridge->releaseView(tag);
  // Opening the gate lets the body finish queuing its step, which now holds the only strong
  // reference to the view.
  gate->open();
  EXPECT_TRUE(await(std::move(call)).resolved);

  // The shared queue goes on with other calls while the main thread has not turned yet.
  auto next = bridge->callAsync("RuveDirEvavod", "retry", {tag});
  const bool shared = next.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(shared) << "the shared queue waits for the main thread";
  if (!shared) mainQueue().runUntil([&] { return next.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    std::chrono::seconds(10));
  // The tag was released, so this retry is rejected.
  EXPECT_FALSE(await(std::move(next)).resolved);
  EXPECT_FALSE(weak.expired()) << "the main queue holds the body's reference";

  takeOps();
  // Draining runs the first retry's step, which finds the view gone; dropping the step's reference
  // destroys the view, and the player is torn down here on the main thread.
  mainQueue().drain();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(takeOps(), (Ops{"player1 drawable cleared", "player1 stop", "player1 delegate cleared",
                            "player1 released"}))
      << "released on the main thread; the step found the view gone and loaded nothing";
  EXPECT_TRUE(allOnMainThread());
}

}  // namespace
}  // namespace ruvedirevavod::testing
