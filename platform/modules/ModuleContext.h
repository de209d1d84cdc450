#pragma once
// The module context: registries of modules and of views by tag.
#include <memory>

namespace platform::modules {

class ModuleContext : public std::enable_shared_from_this<ModuleContext> {
 public:
  virtual ~ModuleContext() = default;
};

}  // namespace platform::modules
