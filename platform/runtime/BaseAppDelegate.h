#pragma once
// The runtime host's base application delegate: keeps the runtime factory, builds root views
// through it, and forwards every application-delegate callback to the registered subscribers.
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/objc/Class.h"
#include "platform/runtime/RootView.h"
#include "platform/runtime/RuntimeFactory.h"
#include "platform/uikit/ApplicationDelegate.h"

namespace platform::runtime {

class BaseAppDelegate : public uikit::ApplicationDelegate {
 public:
  static const objc::Class& objcClass();  // "BaseAppDelegate"; created only through subclasses

  const std::shared_ptr<RuntimeFactory>& factory() const { return factory_; }
  void bindReactNativeFactory(std::shared_ptr<RuntimeFactory> factory) { factory_ = std::move(factory); }

  // The root view for a module, built with the factory held here. Without one the runtime cannot
  // go on: the process ends with a fatal error.
  virtual std::shared_ptr<RootView> recreateRootView(const std::string& moduleName,
                                                     const nlohmann::json& initialProperties,
                                                     const std::optional<uikit::LaunchOptions>& launchOptions);

  // Every subscriber that answers, in registration order; their answers are ignored: yes.
  bool didFinishLaunchingWithOptions(uikit::Application& application,
                                     const std::optional<uikit::LaunchOptions>& launchOptions) override;
  // Every subscriber that answers is asked; yes when at least one answered yes.
  bool openURL(uikit::Application& application, const foundation::URL& url,
               const uikit::OpenURLOptions& options) override;
  // Every subscriber that answers is offered the activity with UIKit's handler; yes when at least
  // one answered yes.
  bool continueUserActivity(uikit::Application& application, const std::shared_ptr<uikit::UserActivity>& userActivity,
                            const uikit::RestorationHandler& restorationHandler) override;
  void applicationDidBecomeActive(uikit::Application& application) override;
  void applicationWillEnterForeground(uikit::Application& application) override;
  void applicationDidEnterBackground(uikit::Application& application) override;
  // The completion handler runs once every subscriber that took it has called it (at once when
  // none took it).
  void handleEventsForBackgroundURLSession(uikit::Application& application, const std::string& identifier,
                                           const std::function<void()>& completionHandler) override;
  // The orientations that every answering subscriber allows.
  uikit::InterfaceOrientationMask supportedInterfaceOrientationsForWindow(
      uikit::Application& application, const std::shared_ptr<uikit::Window>& window) override;

 private:
  std::shared_ptr<RuntimeFactory> factory_;
};

}  // namespace platform::runtime
