/*
 * Keeps modules in a map keyed by name, guarded by a mutex, with a separate list that records the
 * order in which names were first registered.
 */
#include "platform/modules/ModuleRegistry.h"

#include <algorithm>

namespace platform::modules {

void ModuleRegistry::add(std::shared_ptr<const RegisteredModule> module) {
  std::shared_ptr<const RegisteredModule> replaced;  // released outside the lock
  std::lock_guard lock(mutex_);
  // Copied before the move below empties module.
  const std::string name = module->definition.name();
  auto& slot = modules_[name];
  replaced = std::exchange(slot, std::move(module));
  // A re-registered name keeps its first place: adding A, B, then A again leaves names() as A, B.
  if (std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
}

std::shared_ptr<const RegisteredModule> ModuleRegistry::find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = modules_.find(name);
  return it == modules_.end() ? nullptr : it->second;
}

std::vector<std::string> ModuleRegistry::names() const {
  std::lock_guard lock(mutex_);
  return order_;
}

}  // namespace platform::modules
