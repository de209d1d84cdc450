/*
 * Holds one process-wide list of root-view handlers under a mutex. add appends, so the list keeps
 * the order in which handlers were added, and readers get a copy they can iterate without the
 * lock.
 */
#include "platform/modules/RootViewHandlerRegistry.h"

namespace platform::modules {

RootViewHandlerRegistry& RootViewHandlerRegistry::shared() {
  static RootViewHandlerRegistry registry;
  return registry;
}

void RootViewHandlerRegistry::add(std::shared_ptr<RootViewHandler> handler) {
  std::lock_guard lock(mutex_);
  handlers_.push_back(std::move(handler));
}

std::vector<std::shared_ptr<RootViewHandler>> RootViewHandlerRegistry::handlers() const {
  std::lock_guard lock(mutex_);
  return handlers_;
}

void RootViewHandlerRegistry::setHandlers(std::vector<std::shared_ptr<RootViewHandler>> handlers) {
  std::lock_guard lock(mutex_);
  handlers_ = std::move(handlers);
}

}  // namespace platform::modules
