#pragma once
// The base of application-delegate subscribers. Every callback is optional: a subscriber answers
// one by overriding it; the defaults answer none (not implemented). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/uikit/ApplicationTypes.h"
#include "platform/uikit/UserActivity.h"
#include "platform/uikit/View.h"

namespace platform::uikit {
class Application;
class Window;
}  // namespace platform::uikit

namespace platform::modules {

class AppDelegateSubscriber {
 public:
  virtual ~AppDelegateSubscriber() = default;

  virtual std::optional<bool> didFinishLaunchingWithOptions(
      uikit::Application& application, const std::optional<uikit::LaunchOptions>& launchOptions) {
    return std::nullopt;
  }
  virtual std::optional<bool> openURL(uikit::Application& application, const foundation::URL& url,
                                      const uikit::OpenURLOptions& options) {
    return std::nullopt;
  }
  virtual std::optional<bool> continueUserActivity(
      uikit::Application& application, const std::shared_ptr<uikit::UserActivity>& userActivity,
      const uikit::RestorationHandler& restorationHandler) {
    return std::nullopt;
  }
  virtual void applicationDidBecomeActive(uikit::Application& application) {}
  virtual void applicationWillEnterForeground(uikit::Application& application) {}
  virtual void applicationDidEnterBackground(uikit::Application& application) {}
  // Answers true when it took the completion handler (and will call it once).
  virtual bool handleEventsForBackgroundURLSession(uikit::Application& application,
                                                   const std::string& identifier,
                                                   const std::function<void()>& completionHandler) {
    return false;
  }
  virtual std::optional<uikit::InterfaceOrientationMask> supportedInterfaceOrientationsForWindow(
      uikit::Application& application, const std::shared_ptr<uikit::Window>& window) {
    return std::nullopt;
  }
  // The framework's root-view customisation callback.
  virtual void customizeRootView(uikit::View& rootView) {}
};

}  // namespace platform::modules
