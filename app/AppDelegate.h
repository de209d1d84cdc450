#pragma once
// The application delegate: at launch it builds the runtime factory around a ReactNativeDelegate,
// creates the window and starts the runtime with the root component "main"; afterwards it passes
// opened URLs and continued user activities on. Main thread only.
#include <memory>
#include <optional>

#include "platform/objc/Class.h"
#include "platform/runtime/BaseAppDelegate.h"
#include "platform/runtime/FactoryDelegate.h"
#include "platform/runtime/RuntimeFactory.h"
#include "platform/uikit/Window.h"

namespace quillora {

class AppDelegate : public platform::runtime::BaseAppDelegate {
 public:
  // Registered under "<code module>.AppDelegate".
  static const platform::objc::Class& objcClass();

  AppDelegate();

  bool didFinishLaunchingWithOptions(platform::uikit::Application& application,
                                     const std::optional<platform::uikit::LaunchOptions>& launchOptions) override;
  bool continueUserActivity(platform::uikit::Application& application,
                            const std::shared_ptr<platform::uikit::UserActivity>& userActivity,
                            const platform::uikit::RestorationHandler& restorationHandler) override;
  bool openURL(platform::uikit::Application& application, const platform::foundation::URL& url,
               const platform::uikit::OpenURLOptions& options) override;

  // The handler given to the linking layer: passes what it is called with, a list or none, on to
  // UIKit's handler.
  static platform::uikit::RestorationHandler forwardingRestorationHandler(
      const platform::uikit::RestorationHandler& restorationHandler);

  std::shared_ptr<platform::uikit::Window> window() const override { return window_; }
  void setWindow(std::shared_ptr<platform::uikit::Window> window) override { window_ = std::move(window); }
  std::shared_ptr<platform::runtime::FactoryDelegate> reactNativeDelegate() const { return reactNativeDelegate_; }
  void setReactNativeDelegate(std::shared_ptr<platform::runtime::FactoryDelegate> delegate) {
    reactNativeDelegate_ = std::move(delegate);
  }
  std::shared_ptr<platform::runtime::RuntimeFactory> reactNativeFactory() const { return reactNativeFactory_; }
  void setReactNativeFactory(std::shared_ptr<platform::runtime::RuntimeFactory> factory) {
    reactNativeFactory_ = std::move(factory);
  }

 private:
  std::shared_ptr<platform::uikit::Window> window_;
  std::shared_ptr<platform::runtime::FactoryDelegate> reactNativeDelegate_;
  std::shared_ptr<platform::runtime::RuntimeFactory> reactNativeFactory_;
};

}  // namespace quillora
