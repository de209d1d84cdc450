/*
 * Tests Application's lifecycle state machine and BaseAppDelegate's fan-out to subscribers.
 * ApplicationTest's SetUp observes three lifecycle notifications and installs LifecycleDelegate,
 * both appending to the fixture's log. Each transition can then be checked for reaching the
 * delegate before its notification is posted. BaseAppDelegateTest uses the plain fixture to cover
 * background-session completion, the fatal error for a missing runtime factory, and Linking's
 * filter on user activities.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/BaseAppDelegate.h"
#include "platform/runtime/Linking.h"
#include "platform/uikit/Application.h"

namespace quillora::testing {
namespace {

using platform::foundation::NotificationCenter;
using platform::uikit::Application;

// A delegate that logs the lifecycle callbacks it receives.
class LifecycleDelegate : public platform::uikit::ApplicationDelegate {
 public:
  explicit LifecycleDelegate(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void applicationDidBecomeActive(Application&) override { log_->push_back("delegate didBecomeActive"); }
  void applicationWillEnterForeground(Application&) override { log_->push_back("delegate willEnterForeground"); }
  void applicationDidEnterBackground(Application&) override { log_->push_back("delegate didEnterBackground"); }

 private:
  std::shared_ptr<Log> log_;
};

class ApplicationTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The tokens are kept so that TearDown removes these observers before the fixture restores its
    // singletons.
    for (const char* name : {platform::uikit::UIApplicationDidEnterBackgroundNotification,
                             platform::uikit::UIApplicationWillEnterForegroundNotification,
                             platform::uikit::UIApplicationDidBecomeActiveNotification})
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(
          name, [log = log](const platform::foundation::Notification& n) { log->push_back(n.name); }));
    application->setDelegate(std::make_shared<LifecycleDelegate>(log));
  }
  void TearDown() override {
    for (const auto& t : tokens) NotificationCenter::defaultCenter().removeObserver(t);
    AppFixture::TearDown();
  }
  std::vector<std::shared_ptr<NotificationCenter::Token>> tokens;
};

TEST_F(ApplicationTest, LifecycleFollowsUIKitsOrder) {
  application->becomeActive();
  application->becomeActive();  // already active: nothing more
  EXPECT_EQ(*log, (Log{"delegate didBecomeActive", "UIApplicationDidBecomeActiveNotification"}));
  log->clear();

  application->enterBackground();
  // A second enterBackground adds nothing, so the log holds a single delegate-and-notification
  // pair.
  application->enterBackground();
  EXPECT_EQ(application->applicationState(), Application::State::Background);
  EXPECT_EQ(*log, (Log{"delegate didEnterBackground", "UIApplicationDidEnterBackgroundNotification"}));
  log->clear();

  application->enterForeground();
  EXPECT_EQ(application->applicationState(), Application::State::Active);
  // Coming back from the background gives two steps, will-enter-foreground then did-become-active,
  // and in each the delegate comes before the notification.
  EXPECT_EQ(*log, (Log{"delegate willEnterForeground", "UIApplicationWillEnterForegroundNotification",
                       "delegate didBecomeActive", "UIApplicationDidBecomeActiveNotification"}));
  log->clear();

  application->enterForeground();  // not in the background: nothing
  EXPECT_TRUE(log->empty());
}

TEST_F(ApplicationTest, NotificationsPostedFromAnotherThreadRunOnTheMainThread) {
  bool onMain = false;
  const auto token = NotificationCenter::defaultCenter().addObserver(
      platform::uikit::UIApplicationDidEnterBackgroundNotification,
      [&](const auto&) { onMain = platform::dispatch::isMainThread(); });
  // The poster thread blocks in sync until the main thread runs its block. runUntil keeps the main
  // queue running until the observer has fired, with a five-second limit.
  std::thread poster([app = application] { platform::dispatch::mainQueue().sync([&] { app->enterBackground(); }); });
  platform::dispatch::mainQueue().runUntil([&] { return onMain; }, std::chrono::seconds(5));
  poster.join();
  NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_TRUE(onMain);
}

class BaseAppDelegateTest : public AppFixture {};

TEST_F(BaseAppDelegateTest, BackgroundTransferCompletionRunsOnceEveryTakerFinished) {
  struct Taker : platform::modules::AppDelegateSubscriber {
    std::function<void()> taken;
    // Claims the event by answering yes and keeps the completion so that the test decides when it
    // finishes.
    bool handleEventsForBackgroundURLSession(Application&, const std::string&, const std::function<void()>& done) override {
      taken = done;
      return true;
    }
  };
  const auto first = std::make_shared<Taker>(), second = std::make_shared<Taker>();
  // The middle entry is a plain base subscriber. Completion follows as soon as both Takers call
  // done, so it does not hold completion back.
  subscriberRegistry().setSubscribers({first, std::make_shared<platform::modules::AppDelegateSubscriber>(), second});
  platform::runtime::BaseAppDelegate delegate;
  int completions = 0;
  delegate.handleEventsForBackgroundURLSession(*application, "transfers", [&] { ++completions; });
  EXPECT_EQ(completions, 0);
  first->taken();
  EXPECT_EQ(completions, 0);
  second->taken();
  EXPECT_EQ(completions, 1);

  subscriberRegistry().setSubscribers({});
  delegate.handleEventsForBackgroundURLSession(*application, "transfers", [&] { ++completions; });
  EXPECT_EQ(completions, 2);  // nobody took it: at once
}

TEST_F(BaseAppDelegateTest, RootViewWithoutAFactoryIsAFatalError) {
  // The threadsafe style runs the death test in a freshly started child process rather than a
  // plain fork of this multi-threaded one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::runtime::BaseAppDelegate delegate;
  // A root view can only come from the runtime factory; without one the process must die with a
  // message matching "no runtime factory".
  EXPECT_DEATH(delegate.recreateRootView("main", nlohmann::json::object(), std::nullopt), "no runtime factory");
}

TEST_F(BaseAppDelegateTest, LinkingPassesOnlyWebBrowsingPageAddressesAndAlwaysAnswersYes) {
  using platform::uikit::UserActivity;
  const auto page = platform::foundation::URL::fromString("https://quillora.example/a");
  // Only a web-browsing activity that carries a page is delivered. Web browsing without a page, or
  // another type with a page, is dropped.
  const std::vector<std::pair<std::shared_ptr<UserActivity>, bool>> cases = {
      {std::make_shared<UserActivity>(platform::uikit::NSUserActivityTypeBrowsingWeb, page), true},
      {std::make_shared<UserActivity>(platform::uikit::NSUserActivityTypeBrowsingWeb), false},
      {std::make_shared<UserActivity>("com.example.reading", page), false},
  };
  for (const auto& [activity, delivered] : cases) {
    log->clear();
    int handlerCalls = 0;
    EXPECT_TRUE(platform::runtime::Linking::continueUserActivity(*application, activity, [&](const auto&) { ++handlerCalls; }));
    // A delivered activity shows up as exactly one script event in the log; a dropped one adds
    // nothing. Both still answer yes.
    EXPECT_EQ(log->size(), delivered ? 1u : 0u);
    EXPECT_EQ(handlerCalls, 0);
  }
}

}  // namespace
}  // namespace quillora::testing
