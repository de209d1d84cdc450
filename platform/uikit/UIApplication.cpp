/*
 * Keeps the process-wide application as a weak reference under a mutex, and moves one application
 * among three states. Each real change calls the delegate, then posts the matching notification. A
 * call into the state already held does nothing, and enterForeground passes through Inactive. URL
 * and activity requests go to the delegate and answer false without one.
 */
#include "platform/uikit/UIApplication.h"

#include <mutex>

#include "platform/foundation/NotificationCenter.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/Application.h"

namespace platform::uikit {

namespace {
std::mutex sharedMutex;
// Weak: sharedApplication answers null once the last owner has let the application go; this
// reference never keeps it alive.
std::weak_ptr<Application> sharedInstance;

void post(const char* name, const Application& application) {
  foundation::NotificationCenter::defaultCenter().post(name, &application);
}
}  // namespace

const objc::Class& Application::objcClass() {
  // Built on the first call and shared by every later one; a function-local static is initialised
  // once, even with concurrent callers.
  static const objc::Class cls("UIApplication", nullptr, objc::factoryOf<Application>());
  return cls;
}
QUILLORA_REGISTER_CLASS(Application);

std::shared_ptr<Application> Application::sharedApplication() {
  std::lock_guard lock(sharedMutex);
  return sharedInstance.lock();
}

void Application::setSharedApplication(const std::shared_ptr<Application>& application) {
  std::lock_guard lock(sharedMutex);
  sharedInstance = application;
}

bool Application::finishLaunching(const std::optional<LaunchOptions>& launchOptions) {
  // Without a delegate the launch counts as successful.
  return delegate_ ? delegate_->didFinishLaunchingWithOptions(*this, launchOptions) : true;
}

void Application::becomeActive() {
  if (state_ == State::Active) return;
  state_ = State::Active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
  post(UIApplicationDidBecomeActiveNotification, *this);
}

void Application::enterBackground() {
  if (state_ == State::Background) return;
  state_ = State::Background;
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
  post(UIApplicationDidEnterBackgroundNotification, *this);
}

void Application::enterForeground() {
  if (state_ != State::Background) return;
  // Inactive, not Active, so the becomeActive call below gets past its guard and sends its own
  // callback and notification.
  state_ = State::Inactive;
  if (delegate_) delegate_->applicationWillEnterForeground(*this);
  post(UIApplicationWillEnterForegroundNotification, *this);
  becomeActive();
}

bool Application::openURL(const foundation::URL& url, const OpenURLOptions& options) {
  return delegate_ && delegate_->openURL(*this, url, options);
}

bool Application::continueUserActivity(const std::shared_ptr<UserActivity>& activity,
                                       const RestorationHandler& restorationHandler) {
  return delegate_ && delegate_->continueUserActivity(*this, activity, restorationHandler);
}

}  // namespace platform::uikit
