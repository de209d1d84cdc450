/*
 * Base class that application delegates override; BaseAppDelegate combines subscriber answers on
 * top of these defaults, and UIApplicationMain creates the delegate by class name.
 */
#pragma once
// The application delegate protocol. Every callback is optional: the defaults are what UIKit
// does for a delegate that does not implement it. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/objc/Object.h"
#include "platform/uikit/ApplicationTypes.h"
#include "platform/uikit/UserActivity.h"

namespace platform::uikit {

class Application;
class Window;

class ApplicationDelegate : public objc::Object {
 public:
  // No window by default, so writing a window snapshot at exit finds nothing to write.
  virtual std::shared_ptr<Window> window() const { return nullptr; }
  virtual void setWindow(std::shared_ptr<Window> window) {}

  virtual bool didFinishLaunchingWithOptions(Application& application,
                                             const std::optional<LaunchOptions>& launchOptions) {
    return true;
  }
  virtual bool openURL(Application& application, const foundation::URL& url,
                       const OpenURLOptions& options) {
    // No means the link was not handled.
    return false;
  }
  virtual bool continueUserActivity(Application& application,
                                    const std::shared_ptr<UserActivity>& userActivity,
                                    const RestorationHandler& restorationHandler) {
    // No means the activity was not continued; the restoration handler is not called.
    return false;
  }
  virtual void applicationDidBecomeActive(Application& application) {}
  virtual void applicationWillEnterForeground(Application& application) {}
  virtual void applicationDidEnterBackground(Application& application) {}
  virtual void handleEventsForBackgroundURLSession(Application& application,
                                                   const std::string& identifier,
                                                   const std::function<void()>& completionHandler) {
    // A delegate that takes no part still has to call the handler; the default calls it at once.
    completionHandler();
  }
  virtual InterfaceOrientationMask supportedInterfaceOrientationsForWindow(
      Application& application, const std::shared_ptr<Window>& window) {
    return orientation::AllButUpsideDown;
  }
};

}  // namespace platform::uikit
