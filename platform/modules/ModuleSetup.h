#pragma once
// Sets up the native modules of a runtime instance.
#include <memory>

#include "platform/modules/ModuleContext.h"

namespace platform::modules {

// Creates and registers each module type of a freshly looked-up provider, in list order, while
// the context still exists; a type met after the context is gone is logged at error level and
// skipped. Answers how many were registered.
std::size_t setUpNativeModules(const std::weak_ptr<ModuleContext>& context);

}  // namespace platform::modules
