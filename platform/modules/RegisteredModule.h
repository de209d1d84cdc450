#pragma once
// A module in the registry, with the definition the framework read from it once.
#include <memory>

#include "platform/modules/Module.h"
#include "platform/modules/ModuleDefinition.h"

namespace platform::modules {

struct RegisteredModule {
  std::shared_ptr<Module> module;
  ModuleDefinition definition;
};

}  // namespace platform::modules
