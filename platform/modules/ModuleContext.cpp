/*
 * Creates a module from its type with this context, then files the module with its once-read
 * definition in the module registry.
 */
#include "platform/modules/ModuleContext.h"

namespace platform::modules {

std::shared_ptr<Module> ModuleContext::registerModule(const ModuleType& type) {
  auto module = type.create(shared_from_this());
  auto registered = std::make_shared<RegisteredModule>(RegisteredModule{module, module->definition()});
  if (registered->definition.name().empty()) registered->definition.name(type.name());
  modules_.add(std::move(registered));
  return module;
}

}  // namespace platform::modules
