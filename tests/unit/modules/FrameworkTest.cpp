// The native-module framework as a script sees it: definitions, placing views, property passes,
// events, asynchronous functions on the shared serial queue, view lookup and its error.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "TestModules.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/modules/ModuleType.h"
#include "platform/modules/ScriptBridge.h"
#include "platform/modules/SerialQueue.h"

namespace modulestest {
namespace {

using platform::dispatch::ManualMonotonicClock;
using platform::dispatch::mainQueue;
using platform::modules::AsyncResult;
using platform::modules::ModuleType;
using platform::modules::ScriptBridge;
using platform::modules::ViewNotFoundError;
using platform::modules::ViewTag;
using nlohmann::json;

// Bound on each wait, so a call that never settles fails the test instead of hanging it.
constexpr auto kWait = std::chrono::seconds(10);

// After ADD_FAILURE a default result is returned so the test reaches its remaining checks.
AsyncResult await(std::future<AsyncResult> future) {
  if (future.wait_for(kWait) != std::future_status::ready) {
    ADD_FAILURE() << "the call did not settle";
    return {};
  }
  return future.get();
}

class FrameworkTest : public ::testing::Test {
 protected:
  // The main queue gets a manual clock before the context and bridge exist, so anything they post
  // runs only when a test pumps it. Modules are registered Recording then OtherModule, the order
  // the names test expects. The log is cleared and the gate replaced under the module mutex, the
  // same mutex the readers below take.
  void SetUp() override {
    mainQueue().reset(std::make_shared<ManualMonotonicClock>());
    context = std::make_shared<ModuleContext>();
    recording = context->registerModule(ModuleType::of<RecordingModule>());
    context->registerModule(ModuleType::of<OtherModule>());
    bridge = std::make_unique<ScriptBridge>(context);
    std::lock_guard lock(RecordingModule::mutex());
    RecordingModule::log().clear();
    OtherModule::gate() = std::make_shared<Gate>();
  }
  // The gate is opened first so a call still waiting does not hold the shared queue into the next
  // test; the bridge is released before the context it was built with, and the main queue last.
  void TearDown() override {
    {
      std::lock_guard lock(RecordingModule::mutex());
      OtherModule::gate()->open();  // never leave the shared queue held
    }
    bridge.reset();
    context.reset();
    mainQueue().reset(nullptr);
  }

  // Null when the tag is unknown or names a view of another type.
  std::shared_ptr<RecordingView> recordingView(ViewTag tag) { return context->findView<RecordingView>(tag); }
  // Returns a copy taken under the mutex, so later appends do not touch what the test compares.
  std::vector<std::string> log() {
    std::lock_guard lock(RecordingModule::mutex());
    return RecordingModule::log();
  }

  std::shared_ptr<ModuleContext> context;
  std::shared_ptr<platform::modules::Module> recording;
  std::unique_ptr<ScriptBridge> bridge;
};

TEST_F(FrameworkTest, DefinitionIsReadOnceAndViewIsNamedAfterItsType) {
  // Names come back in registration order.
  EXPECT_EQ(context->modules().names(), (std::vector<std::string>{"Recording", "OtherModule"}));
  const auto registered = context->modules().find("Recording");
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->module, recording);
  const auto& view = *registered->definition.view();
  EXPECT_EQ(view.name(), "RecordingView");
  std::vector<std::string> declared;
  for (const auto& p : view.properties()) declared.push_back(p.name() + ":" + p.typeName());
  // Each property pairs its name with its type's name.
  EXPECT_EQ(declared, (std::vector<std::string>{"title:optional text", "enabled:flag", "tags:optional list of texts",
                                                "count:optional 64-bit integer"}));
  // onSelect is listed although no field carries it; the listener test relies on that.
  EXPECT_EQ(view.eventNames(), (std::vector<std::string>{"onChange", "onSelect", "onRenamed"}));
  // A module without a name element is registered under its type's name.
  EXPECT_EQ(context->modules().find("OtherModule")->definition.view()->name(), "FactoryView");
}

TEST_F(FrameworkTest, ModuleKeepsItsContextWeakly) {
  EXPECT_EQ(recording->appContext(), context);
  // The bridge goes first so that, for the expiry check, only the module's weak reference could
  // remain.
  bridge.reset();
  std::weak_ptr<ModuleContext> weak = context;
  context.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(recording->appContext(), nullptr);
}

TEST_F(FrameworkTest, PlacedViewIsBuiltWithTheContextAndFoundByTagAndType) {
  const ViewTag first = bridge->placeView("Recording");
  const ViewTag second = bridge->placeView("OtherModule");
  // Each placement gets its own tag.
  EXPECT_NE(first, second);

  const auto view = recordingView(first);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->appContext(), context);
  const auto factoryView = context->findView<FactoryView>(second);
  ASSERT_TRUE(factoryView);
  // OtherModule builds its view through a factory, which the view records.
  EXPECT_TRUE(factoryView->createdThroughFactory);

  // Another type under the tag, or no view at all, is none.
  EXPECT_EQ(context->findView<FactoryView>(first), nullptr);
  EXPECT_EQ(context->findView<RecordingView>(second), nullptr);
  EXPECT_EQ(context->findView<RecordingView>(second + 100), nullptr);

  // An unknown module name is thrown as a coded error.
  EXPECT_THROW(bridge->placeView("Nowhere"), platform::modules::CodedError);
}

TEST_F(FrameworkTest, ReleasedViewLeavesTheRegistryAndIsFreedWhenNothingElseHoldsIt) {
  const ViewTag tag = bridge->placeView("Recording");
  std::weak_ptr<RecordingView> weak = recordingView(tag);
  ASSERT_FALSE(weak.expired());
  // Only the weak pointer remains in the test, so releasing the tag frees the view.
  bridge->releaseView(tag);
  EXPECT_EQ(recordingView(tag), nullptr);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(context->views().count(), 0u);
}

TEST_F(FrameworkTest, DeclaredEventsConnectToDispatcherFieldsByName) {
  const ViewTag tag = bridge->placeView("Recording");
  const auto view = recordingView(tag);
  std::vector<std::string> received;
  // Each listener records its event name with the payload dump; received is captured by reference
  // and outlives the listeners.
  auto listener = [&](const std::string& event) {
    return [&received, event](const json& payload) { received.push_back(event + " " + payload.dump()); };
  };
  EXPECT_TRUE(bridge->addListener(tag, "onChange", listener("onChange")));
  EXPECT_TRUE(bridge->addListener(tag, "onRenamed", listener("onRenamed")));
  // Declared, but no field bears the name: the script cannot listen, and a send is lost.
  EXPECT_FALSE(bridge->addListener(tag, "onSelect", listener("onSelect")));
  EXPECT_FALSE(bridge->addListener(tag, "undeclared", listener("undeclared")));

  (*view->onChange)({{"value", 1}});
  (*view->renamed)({{"value", 2}});
  (*view->misnamed)({{"value", 3}});
  // Only the connected events arrive; the misnamed field's send is dropped.
  EXPECT_EQ(received, (std::vector<std::string>{R"(onChange {"value":1})", R"(onRenamed {"value":2})"}));
}

// Every pass calls the setters in name order, count, enabled, tags, title, each with the latest
// value received so far.
TEST_F(FrameworkTest, EveryPassAppliesAllPropertiesInNameOrderWithTheLatestValues) {
  const ViewTag tag = bridge->placeView("Recording");
  const auto view = recordingView(tag);

  // "enabled" was never set: a flag has no absent value, so its setter is skipped.
  EXPECT_TRUE(bridge->setProperties(tag, {{"title", "a"}}).empty());
  EXPECT_EQ(view->calls, (std::vector<std::string>{"count=absent", "tags=absent", "title=a"}));

  view->calls.clear();
  EXPECT_TRUE(bridge->setProperties(tag, {{"enabled", false}, {"tags", {"x", "y"}}}).empty());
  // enabled now has a value, so its setter runs; title keeps "a" from the first pass.
  EXPECT_EQ(view->calls, (std::vector<std::string>{"count=absent", "enabled=false", "tags=[x,y]", "title=a"}));

  // The same value again is a pass like any other; null makes an optional absent again.
  view->calls.clear();
  EXPECT_TRUE(bridge->setProperties(tag, {{"title", nullptr}, {"count", 7}}).empty());
  // null returns title to absent; count takes 7.
  EXPECT_EQ(view->calls, (std::vector<std::string>{"count=7", "enabled=false", "tags=[x,y]", "title=absent"}));
}

TEST_F(FrameworkTest, NoPassWithoutAChangeToADeclaredProperty) {
  const ViewTag tag = bridge->placeView("Recording");
  const auto view = recordingView(tag);
  // Neither an empty update nor one naming only undeclared properties causes a pass.
  bridge->setProperties(tag, json::object());
  bridge->setProperties(tag, {{"undeclared", 1}});
  EXPECT_TRUE(view->calls.empty());
  // An unknown tag is thrown as a coded error rather than returned.
  EXPECT_THROW(bridge->setProperties(tag + 100, {{"title", "a"}}), platform::modules::CodedError);
}

TEST_F(FrameworkTest, ValuesThatDoNotConvertAreReportedAndNeverReachTheirSetter) {
  struct Case {
    const char* property;
    json value;
  };
  // Each value mismatches its property's type: a number or a list for optional text; null, text or
  // a number for a flag; a list with a non-text item or a bare text for a list of texts; and a
  // fraction or a numeric text for a 64-bit integer.
  const Case cases[] = {
      {"title", 5},
      {"title", json::array({"a"})},
      {"enabled", nullptr},
      {"enabled", "true"},
      {"enabled", 1},
      {"tags", json::array({"a", 2})},
      {"tags", "a"},
      {"count", 1.5},
      {"count", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " = " + c.value.dump());
    // A fresh view per case, released at the end, so calls of earlier cases do not mix in.
    const ViewTag tag = bridge->placeView("Recording");
    const auto view = recordingView(tag);
    const auto errors = bridge->setProperties(tag, {{c.property, c.value}});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].property, c.property);
    EXPECT_EQ(errors[0].code, "ERR_CONVERSION");
    EXPECT_NE(errors[0].message.find(std::string("'") + c.property + "'"), std::string::npos) << errors[0].message;
    // rfind at 0 tests for the prefix "property=": no call of the failed property may appear.
    for (const auto& call : view->calls) EXPECT_NE(call.rfind(std::string(c.property) + "=", 0), 0u) << call;
    // The other properties still had their pass.
    EXPECT_FALSE(view->calls.empty());
    bridge->releaseView(tag);
  }
}

TEST_F(FrameworkTest, AsyncFunctionsResolveWithNoValueOrRejectWithCodeAndMessage) {
  // echo logs its two arguments after its name.
  const AsyncResult resolved = await(bridge->callAsync("Recording", "echo", {5, "five"}));
  EXPECT_TRUE(resolved.resolved);
  EXPECT_EQ(log(), (std::vector<std::string>{"echo 5 five"}));

  const AsyncResult failed = await(bridge->callAsync("Recording", "fail", json::array()));
  EXPECT_FALSE(failed.resolved);
  EXPECT_EQ(failed.code, "ERR_TEST");
  EXPECT_EQ(failed.message, "failed on purpose");

  // An unknown function rejects rather than throws.
  const AsyncResult unknown = await(bridge->callAsync("Recording", "nothing", json::array()));
  EXPECT_FALSE(unknown.resolved);
  EXPECT_EQ(unknown.code, "ERR_FUNCTION_NOT_FOUND");
}

TEST_F(FrameworkTest, ArgumentsThatDoNotConvertNeverReachTheBody) {
  struct Case {
    json arguments;
    const char* code;
  };
  // 1e19 lies above the largest 64-bit signed value (about 9.22e18) and 1 << 63 is one past it, so
  // both fail to cast; {5, 5} fails on the second argument, and one or three arguments fail the
  // count of two.
  const Case cases[] = {
      {{"5", "five"}, "ERR_ARGUMENT_CAST"},
      {{5.5, "five"}, "ERR_ARGUMENT_CAST"},
      {{nullptr, "five"}, "ERR_ARGUMENT_CAST"},
      {{true, "five"}, "ERR_ARGUMENT_CAST"},
      {{1e19, "five"}, "ERR_ARGUMENT_CAST"},
      {{std::uint64_t{1} << 63, "five"}, "ERR_ARGUMENT_CAST"},
      {{5, 5}, "ERR_ARGUMENT_CAST"},
      {{5}, "ERR_ARGUMENT_COUNT"},
      {{5, "five", 6}, "ERR_ARGUMENT_COUNT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    const AsyncResult result = await(bridge->callAsync("Recording", "echo", c.arguments));
    EXPECT_FALSE(result.resolved);
    EXPECT_EQ(result.code, c.code);
  }
  // No case reached the body, so nothing was logged.
  EXPECT_TRUE(log().empty());

  // Whole script numbers convert, to the ends of the 64-bit range.
  EXPECT_TRUE(await(bridge->callAsync("Recording", "echo", {7.0, "a"})).resolved);
  EXPECT_TRUE(await(bridge->callAsync("Recording", "echo", {INT64_MIN, "b"})).resolved);
  EXPECT_TRUE(await(bridge->callAsync("Recording", "echo", {INT64_MAX, "c"})).resolved);
  EXPECT_EQ(log(), (std::vector<std::string>{"echo 7 a", "echo " + std::to_string(INT64_MIN) + " b",
                                              "echo " + std::to_string(INT64_MAX) + " c"}));
}

TEST_F(FrameworkTest, AllModulesShareOneSerialQueueInCallOrder) {
  // The first call holds the queue; calls of both modules queue behind it in call order.
  auto blocked = bridge->callAsync("OtherModule", "wait", {0});
  auto a = bridge->callAsync("Recording", "echo", {1, "a"});
  auto b = bridge->callAsync("OtherModule", "note", {"b"});
  auto c = bridge->callAsync("Recording", "echo", {2, "c"});
  // A zero-second wait checks without blocking that nothing behind the gate has run.
  EXPECT_NE(a.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(log().empty());

  std::shared_ptr<Gate> gate;
  {
    std::lock_guard lock(RecordingModule::mutex());
    // The gate is read under the module mutex, which SetUp and TearDown use when writing it.
    gate = OtherModule::gate();
  }
  gate->open();
  // Each future is moved into await, as a std::future can be read only once.
  for (auto* f : {&blocked, &a, &b, &c}) EXPECT_TRUE(await(std::move(*f)).resolved);
  // The log keeps call order across both modules; note logs its text alone.
  EXPECT_EQ(log(), (std::vector<std::string>{"wait 0", "echo 1 a", "b", "echo 2 c"}));
}

TEST_F(FrameworkTest, ViewNotFoundErrorNamesTheTypeAndTheTag) {
  const ViewTag tag = bridge->placeView("OtherModule");
  // A tag holding a view of another type and a tag with no view give the same error.
  for (const ViewTag asked : {tag, ViewTag{987654321}}) {
    const AsyncResult result = await(bridge->callAsync("Recording", "find", {asked}));
    EXPECT_FALSE(result.resolved);
    EXPECT_EQ(result.code, "ERR_VIEW_NOT_FOUND");
    EXPECT_EQ(result.message, "Unable to find the 'RecordingView' view with tag '" + std::to_string(asked) + "'");
  }
  const ViewTag found = bridge->placeView("Recording");
  EXPECT_TRUE(await(bridge->callAsync("Recording", "find", {found})).resolved);

  // The place where it was raised stays in the diagnostic description.
  const auto error = ViewNotFoundError::of<RecordingView>(-3);
  // of builds the error directly from a type and tag, without a lookup; what() gives the same text
  // the script receives.
  EXPECT_EQ(std::string(error.what()), "Unable to find the 'RecordingView' view with tag '-3'");
  EXPECT_EQ(error.tag(), -3);
  EXPECT_EQ(error.viewType(), std::type_index(typeid(RecordingView)));
  // The raising source file appears in the diagnostic description only, never in the message.
  EXPECT_NE(error.diagnosticDescription().find("FrameworkTest.cpp"), std::string::npos);
  EXPECT_EQ(error.message().find("FrameworkTest.cpp"), std::string::npos);
}

TEST_F(FrameworkTest, ACallQueuedBeforeTheContextWentFindsItGone) {
  const ViewTag tag = bridge->placeView("Recording");
  auto blocked = bridge->callAsync("OtherModule", "wait", {0});
  // Queued behind the blocked call, so it runs only after the gate opens.
  auto find = bridge->callAsync("Recording", "find", {tag});
  std::shared_ptr<Gate> gate;
  {
    std::lock_guard lock(RecordingModule::mutex());
    gate = OtherModule::gate();
  }
  // The script lets go of everything while the call waits its turn.
  bridge.reset();
  context.reset();
  recording.reset();
  gate->open();
  EXPECT_TRUE(await(std::move(blocked)).resolved);
  const AsyncResult result = await(std::move(find));
  EXPECT_FALSE(result.resolved);
  // The gone context is reported as the same view-not-found error.
  EXPECT_EQ(result.message, "Unable to find the 'RecordingView' view with tag '" + std::to_string(tag) + "'");
}

TEST_F(FrameworkTest, PlacingFromAnotherThreadBuildsTheViewOnTheMainThread) {
  std::atomic<bool> done{false};
  ViewTag tag = 0;
  // placeView runs on a separate thread; tag is read only after join.
  std::thread script([&] {
    tag = bridge->placeView("Recording");
    done = true;
  });
  // This thread pumps the main queue until the script thread is done, or gives up after kWait.
  EXPECT_TRUE(mainQueue().runUntil([&] { return done.load(); }, kWait));
  script.join();
  ASSERT_TRUE(recordingView(tag));
  // The view records that its constructor ran on the main thread.
  EXPECT_TRUE(recordingView(tag)->constructedOnMainThread);
}

}  // namespace
}  // namespace modulestest
