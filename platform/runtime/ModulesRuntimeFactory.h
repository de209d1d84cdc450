#pragma once
// The runtime factory of the native-module framework: it takes the registered root-view handlers
// when it is created and offers them the root-view questions before its delegate.
#include <memory>
#include <vector>

#include "platform/modules/RootViewHandler.h"
#include "platform/runtime/RuntimeFactory.h"

namespace platform::runtime {

class ModulesRuntimeFactory : public RuntimeFactory {
 public:
  explicit ModulesRuntimeFactory(const std::shared_ptr<FactoryDelegate>& delegate);

  const std::vector<std::shared_ptr<modules::RootViewHandler>>& rootViewHandlers() const { return handlers_; }

  std::optional<foundation::URL> bundleURL() const override;

 protected:
  std::shared_ptr<uikit::ViewController> createRootViewController() const override;

 private:
  const std::vector<std::shared_ptr<modules::RootViewHandler>> handlers_;
};

}  // namespace platform::runtime
