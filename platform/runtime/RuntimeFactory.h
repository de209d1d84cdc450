#pragma once
// The runtime factory: starts the script runtime with a root component in a window. It holds its
// delegate weakly and asks it where the script bundle lies and for the root view controller.
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/URL.h"
#include "platform/runtime/FactoryDelegate.h"
#include "platform/runtime/RootView.h"
#include "platform/uikit/ApplicationTypes.h"
#include "platform/uikit/Window.h"

namespace platform::runtime {

class RuntimeFactory {
 public:
  explicit RuntimeFactory(const std::shared_ptr<FactoryDelegate>& delegate) : delegate_(delegate) {}
  virtual ~RuntimeFactory() = default;
  RuntimeFactory(const RuntimeFactory&) = delete;
  RuntimeFactory& operator=(const RuntimeFactory&) = delete;

  std::shared_ptr<FactoryDelegate> delegate() const { return delegate_.lock(); }

  // Builds the root view of `moduleName` (no initial properties) through the application's
  // delegate, puts it in a root view controller, makes that the window's root view controller
  // and makes the window key and visible.
  void startReactNative(const std::string& moduleName, const std::shared_ptr<uikit::Window>& window,
                        const std::optional<uikit::LaunchOptions>& launchOptions);

  // A root view running `moduleName` from the bundle's current location; the base application
  // delegate builds root views through this.
  std::shared_ptr<RootView> createRootView(const std::string& moduleName, const nlohmann::json& initialProperties,
                                           const std::optional<uikit::LaunchOptions>& launchOptions);

  // The bundle-location source, evaluated at each start: the delegate's answer, none once the
  // delegate is gone.
  virtual std::optional<foundation::URL> bundleURL() const;

 protected:
  virtual std::shared_ptr<uikit::ViewController> createRootViewController() const;

 private:
  std::weak_ptr<FactoryDelegate> delegate_;
};

}  // namespace platform::runtime
