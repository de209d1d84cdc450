#pragma once
#include <string>

#include "platform/modules/RootViewHandler.h"
#include "platform/modules/SubclassType.h"

namespace platform::modules {

using RootViewHandlerType = SubclassType<RootViewHandler>;

// A root-view handler type with the name of the package that brings it.
struct RootViewHandlerEntry {
  std::string packageName;
  RootViewHandlerType handlerType;
  bool operator==(const RootViewHandlerEntry&) const = default;
};

}  // namespace platform::modules
