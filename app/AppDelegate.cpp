/*
 * Implements launch and link handling for the app delegate. At launch it wires up the delegate,
 * factory and dependency provider and stores them before creating the window, then starts the
 * runtime into that window. The base class's launch method runs last and its result is returned.
 * Opening a URL tries the base first and falls back to the linking layer only when the base
 * declines. A continued user activity goes to both, and counts as handled if either accepts it.
 */
#include "app/AppDelegate.h"

#include "app/ReactNativeDelegate.h"
#include "platform/objc/Runtime.h"
#include "platform/runtime/AppDependencyProvider.h"
#include "platform/runtime/Linking.h"
#include "platform/runtime/ModulesRuntimeFactory.h"
#include "platform/uikit/Screen.h"

namespace quillora {

using namespace platform;

const objc::Class& AppDelegate::objcClass() {
  // This function-local static is built once, on the first call. It is given BaseAppDelegate's
  // class as its superclass and a factory that makes AppDelegate.
  static const objc::Class cls(objc::qualifiedClassName(QUILLORA_CODE_MODULE_NAME, "AppDelegate"),
                               &runtime::BaseAppDelegate::objcClass(), objc::factoryOf<AppDelegate>());
  return cls;
}
QUILLORA_REGISTER_CLASS(AppDelegate);

AppDelegate::AppDelegate() = default;

bool AppDelegate::didFinishLaunchingWithOptions(uikit::Application& application,
                                                const std::optional<uikit::LaunchOptions>& launchOptions) {
  auto delegate = std::make_shared<ReactNativeDelegate>();
  auto factory = std::make_shared<runtime::ModulesRuntimeFactory>(delegate);
  // The provider is set on the same delegate object the factory already holds.
  delegate->setDependencyProvider(std::make_shared<runtime::AppDependencyProvider>());
  setReactNativeDelegate(delegate);
  setReactNativeFactory(factory);
  // The runtime builds its root view through this delegate's base, so it needs the factory first.
  bindReactNativeFactory(factory);

  // The window takes the main screen's bounds and must exist before startReactNative receives it.
  setWindow(std::make_shared<uikit::Window>(uikit::Screen::mainScreen().bounds()));
  factory->startReactNative("main", window(), launchOptions);

  return BaseAppDelegate::didFinishLaunchingWithOptions(application, launchOptions);
}

bool AppDelegate::openURL(uikit::Application& application, const foundation::URL& url,
                          const uikit::OpenURLOptions& options) {
  if (BaseAppDelegate::openURL(application, url, options)) return true;
  return runtime::Linking::openURL(application, url, options);
}

bool AppDelegate::continueUserActivity(uikit::Application& application,
                                       const std::shared_ptr<uikit::UserActivity>& userActivity,
                                       const uikit::RestorationHandler& restorationHandler) {
  const bool linked = runtime::Linking::continueUserActivity(application, userActivity,
                                                             forwardingRestorationHandler(restorationHandler));
  // Both calls always run, linking first, so the base still sees an activity that linking already
  // handled.
  const bool subscribed = BaseAppDelegate::continueUserActivity(application, userActivity, restorationHandler);
  return linked || subscribed;
}

uikit::RestorationHandler AppDelegate::forwardingRestorationHandler(const uikit::RestorationHandler& restorationHandler) {
  // The handler is copied into the lambda, so it stays callable after the caller's reference is
  // gone.
  return [restorationHandler](const std::optional<uikit::RestorableObjects>& objects) { restorationHandler(objects); };
}

}  // namespace quillora
