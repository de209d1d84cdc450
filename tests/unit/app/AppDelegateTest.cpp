/*
 * Tests AppDelegate on the AppFixture shell. It covers construction, the delegate's runtime class,
 * and the launch path through Application::finishLaunching into a window whose root view runs the
 * bundle's "main" component. It also covers how openURL and continueUserActivity divide between
 * the linking layer and the subscribers. Each case clears the subscriber registry and adds
 * RecordingSubscribers whose answers steer the delegate. Results are read from the shared log,
 * which holds subscriber entries and "script ..." events in call order, and from the root view.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/ReactNativeDelegate.h"
#include "AppFixture.h"
#include "platform/modules/ModulesProvider.h"
#include "platform/objc/Runtime.h"
#include "platform/runtime/ModulesRuntimeFactory.h"
#include "platform/runtime/RootView.h"

namespace quillora::testing {
namespace {

using platform::foundation::URL;
using platform::uikit::LaunchOptions;
using platform::uikit::RestorableObjects;
using platform::uikit::UserActivity;

class AppDelegateTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Writes a bundle whose "main" component places no views, so each launch finds one. A test
    // that needs views rewrites it before launching.
    writeBundle();
  }
  // Yields null when there is no window, no root controller, or a controller view that is not a
  // RootView. Tests can then ASSERT on the result rather than dereference a missing window.
  static std::shared_ptr<platform::runtime::RootView> rootViewOf(const AppDelegate& delegate) {
    const auto window = delegate.window();
    if (!window || !window->rootViewController()) return nullptr;
    return std::dynamic_pointer_cast<platform::runtime::RootView>(window->rootViewController()->view());
  }
};

// A delegate that was never launched holds nothing; factory() is the base delegate's view of the
// same field as reactNativeFactory().
TEST_F(AppDelegateTest, ConstructionLeavesAllFieldsEmptyAndTheBaseWithoutFactory) {
  const AppDelegate delegate;
  EXPECT_EQ(delegate.window(), nullptr);
  EXPECT_EQ(delegate.reactNativeDelegate(), nullptr);
  EXPECT_EQ(delegate.reactNativeFactory(), nullptr);
  EXPECT_EQ(delegate.factory(), nullptr);
}

// The class is registered under the module-qualified name, so a lookup by that string gives back
// the very same Class object. Its createInstance yields a real AppDelegate, which is how a launch
// by class name can obtain one.
TEST_F(AppDelegateTest, RuntimeNameIsQualifiedByTheCodeModuleAndCreatesAnAppDelegate) {
  const auto& cls = AppDelegate::objcClass();
  EXPECT_EQ(platform::objc::NSStringFromClass(cls), "Quillora.AppDelegate");
  EXPECT_EQ(platform::objc::lookUpClass("Quillora.AppDelegate"), &cls);
  EXPECT_NE(std::dynamic_pointer_cast<AppDelegate>(cls.createInstance()), nullptr);
}

// The start operation and the subscribers get the launch options as UIKit gave them.
TEST_F(AppDelegateTest, LaunchPassesTheLaunchOptionsOnUnchanged) {
  // Three shapes: options absent, an empty map, and a map mixing the URL key, another UIKit key
  // and a nested JSON value. Each must arrive equal, not merely non-empty.
  const std::vector<std::pair<const char*, std::optional<LaunchOptions>>> cases = {
      {"none", std::nullopt},
      {"empty", LaunchOptions{}},
      {"some", LaunchOptions{{platform::uikit::UIApplicationLaunchOptionsURLKey, "quillora://open/cam1"},
                             {"UIApplicationLaunchOptionsSourceApplicationKey", "com.example.other"},
                             {"custom", nlohmann::json{{"n", 3}}}}},
  };
  for (const auto& [name, options] : cases) {
    SCOPED_TRACE(name);
    // Cleared on each pass so that the previous case's subscriber neither receives this launch nor
    // sets its options.
    subscriberRegistry().setSubscribers({});
    const auto subscriber = addSubscriber("s1");
    bool answer = false;
    const auto delegate = launch(options, &answer);
    EXPECT_TRUE(answer);
    const auto rootView = rootViewOf(*delegate);
    ASSERT_NE(rootView, nullptr);
    EXPECT_EQ(rootView->launchOptions(), options);
    EXPECT_EQ(rootView->moduleName(), "main");
    // The root view always runs component "main" with an empty property object, whatever the
    // options.
    EXPECT_EQ(rootView->initialProperties(), nlohmann::json::object());
    EXPECT_EQ(subscriber->receivedLaunchOptions, options);
  }
}

// s1 answers no and s2 stays silent. A silent subscriber returns before writing to the log, so
// only "s1 launch" appears, yet the delegate still answers yes.
TEST_F(AppDelegateTest, LaunchAnswersYesWhateverTheSubscribersAnswer) {
  addSubscriber("s1")->launchAnswer = false;
  addSubscriber("s2")->launchAnswer = std::nullopt;
  bool answer = false;
  launch(std::nullopt, &answer);
  EXPECT_TRUE(answer);
  EXPECT_EQ(*log, (Log{"s1 launch"}));
}

TEST_F(AppDelegateTest, AfterLaunchTheFieldsHoldTheWindowDelegateAndFactory) {
  // A fractional width (412.5) checks that the window frame copies the screen bounds exactly,
  // without rounding.
  platform::uikit::Screen::mainScreen().setBounds(platform::uikit::makeRect(0, 0, 412.5, 915));
  const auto delegate = launch(std::nullopt);

  const auto window = delegate->window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->frame(), platform::uikit::makeRect(0, 0, 412.5, 915));
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_FALSE(window->isHidden());
  ASSERT_NE(window->rootViewController(), nullptr);
  EXPECT_NE(rootViewOf(*delegate), nullptr);

  ASSERT_NE(delegate->reactNativeFactory(), nullptr);
  // Both accessors return the same pointer, so the factory is stored once and seen through two
  // names.
  EXPECT_EQ(delegate->reactNativeFactory(), delegate->factory());
  EXPECT_NE(std::dynamic_pointer_cast<platform::runtime::ModulesRuntimeFactory>(delegate->reactNativeFactory()),
            nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<ReactNativeDelegate>(delegate->reactNativeDelegate()), nullptr);
  // The factory's delegate is the very object AppDelegate holds, which ties the two halves
  // together.
  EXPECT_EQ(delegate->reactNativeFactory()->delegate(), delegate->reactNativeDelegate());
  EXPECT_NE(delegate->reactNativeDelegate()->dependencyProvider(), nullptr);
}

TEST_F(AppDelegateTest, TheFactoryHoldsItsDelegateOnlyWeakly) {
  const auto delegate = launch(std::nullopt);
  const std::weak_ptr<platform::runtime::FactoryDelegate> factoryDelegate = delegate->reactNativeDelegate();
  // Dropping AppDelegate's own reference must expire the weak_ptr, which shows the factory kept no
  // strong one. With no delegate, the factory then has no bundle URL either.
  delegate->setReactNativeDelegate(nullptr);
  EXPECT_TRUE(factoryDelegate.expired());
  EXPECT_EQ(delegate->reactNativeFactory()->delegate(), nullptr);
  EXPECT_EQ(delegate->reactNativeFactory()->bundleURL(), std::nullopt);
}

// The subscribers hear of the launch only once the runtime has started in a key, visible window.
TEST_F(AppDelegateTest, SubscribersReceiveTheLaunchAfterTheWindowIsKeyAndVisible) {
  const auto subscriber = addSubscriber("s1");
  launch(std::nullopt);
  // RecordingSubscriber sets this flag only if the application's delegate already had a window
  // that was key and not hidden when the callback ran.
  EXPECT_TRUE(subscriber->windowKeyAtLaunch);
}

TEST_F(AppDelegateTest, LaunchRunsTheScriptBundleOfTheMainBundleInTheWindow) {
  // One view of module RuveDirEvavod with frame 0,0,100,50; the root view must end up with exactly
  // that one subview at that frame.
  writeBundle(R"([{"module":"RuveDirEvavod","frame":[0,0,100,50]}])");
  const auto delegate = launch(std::nullopt);
  const auto rootView = rootViewOf(*delegate);
  ASSERT_NE(rootView, nullptr);
  ASSERT_EQ(rootView->subviews().size(), 1u);
  EXPECT_EQ(rootView->subviews()[0]->frame(), platform::uikit::makeRect(0, 0, 100, 50));
}

// One openURL scenario: the subscribers' answers in the order they are added, and whether the
// linking layer's script event is expected.
struct OpenURLCase {
  const char* name;
  std::vector<std::optional<bool>> subscriberAnswers;  // none: the subscriber does not answer
  bool reachesLinking;
};

TEST_F(AppDelegateTest, OpenURLGoesToTheLinkingLayerOnlyWhenNoSubscriberHandlesIt) {
  // Trace of "the last handles it": the answers are no, silent, yes. s1 and s3 log openURL, so two
  // are asked. Because one answered yes, the url script event never appears.
  const std::vector<OpenURLCase> cases = {
      {"no subscribers", {}, true},
      {"none answers the callback", {std::nullopt, std::nullopt}, true},
      {"all answer no", {false, false}, true},
      {"the first handles it", {true, false}, false},
      {"the last handles it", {false, std::nullopt, true}, false},
  };
  const auto url = *URL::fromString("quillora://open/cam2?x=1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    subscriberRegistry().setSubscribers({});
    int i = 0;
    for (const auto& answer : c.subscriberAnswers) addSubscriber("s" + std::to_string(++i))->openURLAnswer = answer;
    // Not launched: openURL is sent to a bare delegate. The log is cleared so that entries from
    // the previous case are not counted.
    auto delegate = std::make_shared<AppDelegate>();
    log->clear();

    // The delegate answers yes in every case, whether a subscriber or the linking layer took the
    // URL.
    EXPECT_TRUE(delegate->openURL(*application, url, {{"UIApplicationOpenURLOptionsSourceApplicationKey", "x"}}));
    // Linking is detected by exactly one script url event tagged "via":"openURL" carrying the URL
    // unchanged.
    const bool linked = std::count(log->begin(), log->end(),
                                   R"(script {"event":"url","url":"quillora://open/cam2?x=1","via":"openURL"})") == 1;
    EXPECT_EQ(linked, c.reachesLinking);
    // Every subscriber that answers is asked, also after one handled it.
    int asked = 0;
    // Silent subscribers write nothing, so the expected count of " openURL " entries is the number
    // of answers that are present.
    for (const auto& answer : c.subscriberAnswers) asked += answer.has_value();
    EXPECT_EQ(std::count_if(log->begin(), log->end(), [](const auto& l) { return l.find(" openURL ") != std::string::npos; }),
              asked);
  }
}

TEST_F(AppDelegateTest, ContinuedActivityReachesTheLinkingLayerThenTheSubscribers) {
  const std::vector<std::optional<bool>> subscriberAnswers = {std::nullopt, false, true};
  const auto page = *URL::fromString("https://quillora.example/cam/3");
  for (const auto& answer : subscriberAnswers) {
    // The three passes are silent, no and yes. Linking runs in each pass, and the subscriber's
    // entry appears only when it answers.
    SCOPED_TRACE(answer ? (*answer ? "subscriber yes" : "subscriber no") : "subscriber silent");
    subscriberRegistry().setSubscribers({});
    addSubscriber("s1")->continueActivityAnswer = answer;
    log->clear();
    auto delegate = std::make_shared<AppDelegate>();
    const auto activity = std::make_shared<UserActivity>(platform::uikit::NSUserActivityTypeBrowsingWeb, page);
    int handlerCalls = 0;
    // The linking layer answers yes, so the OR of the two answers is yes.
    EXPECT_TRUE(delegate->continueUserActivity(*application, activity, [&](const auto&) { ++handlerCalls; }));
    // The script event comes first and the subscriber's entry after it, so the order of the log
    // shows the linking layer is asked before the subscribers.
    Log expected = {R"(script {"event":"url","url":"https://quillora.example/cam/3","via":"continueUserActivity"})"};
    if (answer) expected.push_back("s1 continueUserActivity");
    EXPECT_EQ(*log, expected);
    EXPECT_EQ(handlerCalls, 0);  // neither the delegate nor the linking layer calls UIKit's handler
  }
}

TEST_F(AppDelegateTest, ContinuedActivityGivesTheSubscribersUIKitsOwnHandler) {
  const auto subscriber = addSubscriber("s1");
  // Answering no is enough to make RecordingSubscriber keep the handler. A non-web activity keeps
  // the linking layer out of this test.
  subscriber->continueActivityAnswer = false;
  AppDelegate delegate;
  int handlerCalls = 0;
  delegate.continueUserActivity(*application, std::make_shared<UserActivity>("com.example.other"),
                                [&](const auto&) { ++handlerCalls; });
  ASSERT_TRUE(subscriber->receivedRestorationHandler);
  subscriber->receivedRestorationHandler(std::nullopt);
  EXPECT_EQ(handlerCalls, 1);
}

TEST_F(AppDelegateTest, ForwardingHandlerPassesNoneAsNoneAndAListAsTheSameList) {
  std::vector<std::optional<RestorableObjects>> received;
  // The wrapper must keep three inputs apart: none, a list, and an empty list, which must not
  // collapse into none.
  const auto forwarding =
      AppDelegate::forwardingRestorationHandler([&](const std::optional<RestorableObjects>& objects) {
        received.push_back(objects);
      });
  const RestorableObjects list = {std::make_shared<platform::uikit::UserActivityRestoring>(),
                                  std::make_shared<platform::uikit::UserActivityRestoring>()};
  forwarding(std::nullopt);
  forwarding(list);
  forwarding(RestorableObjects{});
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0], std::nullopt);
  // RestorableObjects holds shared_ptrs, so equality here means the same pointers in the same
  // order.
  EXPECT_EQ(received[1], list);  // the same objects, in the same order
  EXPECT_EQ(received[2], RestorableObjects{});
}

}  // namespace
}  // namespace quillora::testing
