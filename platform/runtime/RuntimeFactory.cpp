/*
 * Builds and shows root views: startReactNative goes through the application's base delegate,
 * which calls back into createRootView. The delegate is held weakly and asked for the bundle
 * location and the root view controller, with fallbacks once it is gone.
 */
#include "platform/runtime/RuntimeFactory.h"

#include <cstdio>
#include <cstdlib>

#include "platform/modules/AppDelegateSubscriberRegistry.h"
#include "platform/runtime/BaseAppDelegate.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/UIApplication.h"

namespace platform::runtime {

void RuntimeFactory::startReactNative(const std::string& moduleName, const std::shared_ptr<uikit::Window>& window,
                                      const std::optional<uikit::LaunchOptions>& launchOptions) {
  // The runtime builds its root view through the application's delegate.
  const auto application = uikit::Application::sharedApplication();
  const auto appDelegate =
      std::dynamic_pointer_cast<BaseAppDelegate>(application ? application->delegate() : nullptr);
  // A missing application, a missing delegate or a delegate of another class all end the process
  // here.
  if (!appDelegate) {
    std::fprintf(stderr, "fatal: the application's delegate does not derive from the base application delegate\n");
    std::abort();
  }
  const auto rootView = appDelegate->recreateRootView(moduleName, nlohmann::json::object(), launchOptions);
  // Virtual: ModulesRuntimeFactory offers this to its handlers before the delegate.
  const auto controller = createRootViewController();
  controller->setView(rootView);
  window->setRootViewController(controller);
  window->makeKeyAndVisible();
}

std::shared_ptr<RootView> RuntimeFactory::createRootView(const std::string& moduleName,
                                                         const nlohmann::json& initialProperties,
                                                         const std::optional<uikit::LaunchOptions>& launchOptions) {
  auto rootView = std::make_shared<RootView>(uikit::Screen::mainScreen().bounds(), moduleName, initialProperties,
                                             launchOptions);
  // The location is read now, so each new root view uses the current answer; the base delegate's
  // bundleURL throws here.
  rootView->runScript(bundleURL());
  // Customization runs after the script has placed its views: first the delegate, then each
  // subscriber in registry order.
  if (const auto d = delegate()) d->customizeRootView(*rootView);
  for (const auto& subscriber : modules::AppDelegateSubscriberRegistry::shared().subscribers())
    subscriber->customizeRootView(*rootView);
  return rootView;
}

std::optional<foundation::URL> RuntimeFactory::bundleURL() const {
  const auto d = delegate();
  // No delegate gives no location, which ScriptHost::run reports as a missing bundle.
  return d ? d->bundleURL() : std::nullopt;
}

std::shared_ptr<uikit::ViewController> RuntimeFactory::createRootViewController() const {
  const auto d = delegate();
  return d ? d->createRootViewController() : std::make_shared<uikit::ViewController>();
}

}  // namespace platform::runtime
