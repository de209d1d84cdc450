#pragma once
// The context's modules by name. Safe from any thread.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/modules/RegisteredModule.h"

namespace platform::modules {

class ModuleRegistry {
 public:
  // A later module with the same name replaces the earlier one.
  void add(std::shared_ptr<const RegisteredModule> module);
  std::shared_ptr<const RegisteredModule> find(const std::string& name) const;
  std::vector<std::string> names() const;  // in registration order

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const RegisteredModule>> modules_;
  std::vector<std::string> order_;
};

}  // namespace platform::modules
