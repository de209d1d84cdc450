/*
 * Forwards the application's lifecycle callbacks to each subscriber in the shared subscriber
 * registry and combines their answers. Launch always reports success, and a link or activity
 * counts as handled when any subscriber handles it. Background-session completion waits for every
 * subscriber that took the handler, and the orientation mask is the intersection of their answers.
 * Root views are built through the runtime factory it holds, and its runtime class is registered
 * while the executable loads.
 */
#include "platform/runtime/BaseAppDelegate.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/modules/AppDelegateSubscriberRegistry.h"
#include "platform/objc/Runtime.h"

namespace platform::runtime {

namespace {
// Returns a vector by value, so each loop walks its own list of subscribers.
std::vector<std::shared_ptr<modules::AppDelegateSubscriber>> subscribers() {
  return modules::AppDelegateSubscriberRegistry::shared().subscribers();
}
}  // namespace

const objc::Class& BaseAppDelegate::objcClass() {
  // Has no superclass and no factory, so the runtime cannot instantiate it by name.
  static const objc::Class cls("BaseAppDelegate", nullptr);
  return cls;
}
QUILLORA_REGISTER_CLASS(BaseAppDelegate);

std::shared_ptr<RootView> BaseAppDelegate::recreateRootView(const std::string& moduleName,
                                                            const nlohmann::json& initialProperties,
                                                            const std::optional<uikit::LaunchOptions>& launchOptions) {
  // Without a factory no root view can be made, so this stops the process instead of returning
  // null.
  if (!factory_) {
    std::fprintf(stderr, "fatal: recreateRootView: the application delegate holds no runtime factory\n");
    std::abort();
  }
  return factory_->createRootView(moduleName, initialProperties, launchOptions);
}

bool BaseAppDelegate::didFinishLaunchingWithOptions(uikit::Application& application,
                                                    const std::optional<uikit::LaunchOptions>& launchOptions) {
  for (const auto& s : subscribers()) s->didFinishLaunchingWithOptions(application, launchOptions);
  return true;
}

bool BaseAppDelegate::openURL(uikit::Application& application, const foundation::URL& url,
                              const uikit::OpenURLOptions& options) {
  bool handled = false;
  // The call is on the left of ||, so every subscriber still sees the URL after one has handled
  // it.
  for (const auto& s : subscribers()) handled = s->openURL(application, url, options).value_or(false) || handled;
  return handled;
}

bool BaseAppDelegate::continueUserActivity(uikit::Application& application,
                                           const std::shared_ptr<uikit::UserActivity>& userActivity,
                                           const uikit::RestorationHandler& restorationHandler) {
  bool handled = false;
  for (const auto& s : subscribers())
    handled = s->continueUserActivity(application, userActivity, restorationHandler).value_or(false) || handled;
  return handled;
}

void BaseAppDelegate::applicationDidBecomeActive(uikit::Application& application) {
  for (const auto& s : subscribers()) s->applicationDidBecomeActive(application);
}

void BaseAppDelegate::applicationWillEnterForeground(uikit::Application& application) {
  for (const auto& s : subscribers()) s->applicationWillEnterForeground(application);
}

void BaseAppDelegate::applicationDidEnterBackground(uikit::Application& application) {
  for (const auto& s : subscribers()) s->applicationDidEnterBackground(application);
}

void BaseAppDelegate::handleEventsForBackgroundURLSession(uikit::Application& application,
                                                          const std::string& identifier,
                                                          const std::function<void()>& completionHandler) {
  // One share for this call plus one per subscriber that takes the handler; the last to finish
  // calls UIKit's handler.
  struct Pending {
    std::atomic<int> count{1};
    std::function<void()> completion;
  };
  auto pending = std::make_shared<Pending>();
  pending->completion = completionHandler;
  // Each call drops one share; the call that brings the count to zero runs UIKit's completion
  // exactly once.
  auto finishOne = [pending] {
    if (--pending->count == 0) pending->completion();
  };
  for (const auto& s : subscribers()) {
    // The share is taken before the call, because a subscriber may call finishOne before it
    // returns.
    ++pending->count;
    // A subscriber that returns false gives its share back. For example, one taker and one
    // decliner leave the count at 2, this call's finishOne brings it to 1, and the taker's later
    // call brings it to 0.
    if (!s->handleEventsForBackgroundURLSession(application, identifier, finishOne)) --pending->count;
  }
  // This drops the call's own share. With no takers the count goes from 1 to 0 and completion runs
  // here.
  finishOne();
}

uikit::InterfaceOrientationMask BaseAppDelegate::supportedInterfaceOrientationsForWindow(
    uikit::Application& application, const std::shared_ptr<uikit::Window>& window) {
  // Each answer can only clear bits, so the result is the intersection of the answers; a
  // subscriber answering nullopt leaves the mask as it is.
  auto mask = uikit::orientation::AllButUpsideDown;
  for (const auto& s : subscribers())
    if (const auto answer = s->supportedInterfaceOrientationsForWindow(application, window)) mask &= *answer;
  return mask;
}

}  // namespace platform::runtime
