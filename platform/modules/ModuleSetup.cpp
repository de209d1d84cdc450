#include "platform/modules/ModuleSetup.h"

#include "platform/modules/Log.h"
#include "platform/modules/ModulesProvider.h"

namespace platform::modules {

// Locks the weak context anew for each type and holds it only while that module registers. Once
// the context is gone, each remaining type is logged and skipped.
std::size_t setUpNativeModules(const std::weak_ptr<ModuleContext>& weakContext) {
  std::size_t registered = 0;
  for (const auto& type : ModulesProvider::lookUp()->nativeModuleClasses()) {
    const auto context = weakContext.lock();
    if (!context) {
      log(LogLevel::Error, "Cannot create module '" + type.name() + "': the module context is gone");
      continue;
    }
    context->registerModule(type);
    ++registered;
  }
  return registered;
}

}  // namespace platform::modules
