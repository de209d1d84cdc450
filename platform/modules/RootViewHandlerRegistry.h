#pragma once
// The registered root-view handlers, highest priority first. Filled while the executable loads
// (ModulesProvider); a runtime factory takes a copy when it is created.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/modules/RootViewHandler.h"

namespace platform::modules {

class RootViewHandlerRegistry {
 public:
  static RootViewHandlerRegistry& shared();

  void add(std::shared_ptr<RootViewHandler> handler);
  std::vector<std::shared_ptr<RootViewHandler>> handlers() const;  // a copy
  void setHandlers(std::vector<std::shared_ptr<RootViewHandler>> handlers);

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<RootViewHandler>> handlers_;
};

}  // namespace platform::modules
