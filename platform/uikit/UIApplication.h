#pragma once
// The application object: holds the delegate, drives the launch and the lifecycle transitions,
// and posts the lifecycle notifications (platform/uikit/Application.h) as UIKit does.
// Main thread only.
#include <memory>
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/objc/Class.h"
#include "platform/objc/Object.h"
#include "platform/uikit/ApplicationDelegate.h"
#include "platform/uikit/ApplicationTypes.h"
#include "platform/uikit/UserActivity.h"

namespace platform::uikit {

class Application : public objc::Object {
 public:
  enum class State { Inactive, Active, Background };

  static const objc::Class& objcClass();  // "UIApplication"
  // The application that UIApplicationMain runs, or none.
  static std::shared_ptr<Application> sharedApplication();
  static void setSharedApplication(const std::shared_ptr<Application>& application);

  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
  State applicationState() const { return state_; }

  // The launch callback; the application stays inactive until becomeActive.
  bool finishLaunching(const std::optional<LaunchOptions>& launchOptions);
  // Inactive or coming back: the delegate's callback, then UIApplicationDidBecomeActiveNotification.
  void becomeActive();
  // Active or inactive to background: the callback, then UIApplicationDidEnterBackgroundNotification.
  void enterBackground();
  // Background to active: will-enter-foreground (callback, notification), then becomeActive.
  void enterForeground();
  // A link that opens the application, and a handed-off activity: passed to the delegate.
  bool openURL(const foundation::URL& url, const OpenURLOptions& options);
  bool continueUserActivity(const std::shared_ptr<UserActivity>& activity,
                            const RestorationHandler& restorationHandler);

 private:
  std::shared_ptr<ApplicationDelegate> delegate_;
  State state_ = State::Inactive;
};

}  // namespace platform::uikit
