#pragma once
// The factory-delegate base: what the runtime factory asks its delegate. It keeps the dependency
// provider; the two bundle-location queries must be answered by a subclass.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/objc/Object.h"
#include "platform/runtime/AppDependencyProvider.h"
#include "platform/runtime/Bridge.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace platform::runtime {

// Raised by a query that a subclass must override.
class SubclassResponsibility : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class FactoryDelegate : public objc::Object {
 public:
  const std::shared_ptr<AppDependencyProvider>& dependencyProvider() const { return dependencyProvider_; }
  void setDependencyProvider(std::shared_ptr<AppDependencyProvider> provider) {
    dependencyProvider_ = std::move(provider);
  }

  // Where the script bundle lies (bridgeless mode).
  virtual std::optional<foundation::URL> bundleURL();
  // Where a bridge loads its script from (bridge mode).
  virtual std::optional<foundation::URL> sourceURLForBridge(const Bridge& bridge);

  virtual std::shared_ptr<uikit::ViewController> createRootViewController();
  virtual void customizeRootView(uikit::View& rootView) {}
  virtual bool newArchEnabled() const { return true; }
  virtual bool bridgelessEnabled() const { return newArchEnabled(); }

 private:
  std::shared_ptr<AppDependencyProvider> dependencyProvider_;
};

}  // namespace platform::runtime
