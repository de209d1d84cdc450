#include "platform/modules/ViewDefinition.h"

namespace platform::modules {

// Scans in declaration order, so with duplicate names the first one declared wins; an unknown name
// gives nullptr.
const PropertyDefinition* ViewDefinition::property(const std::string& name) const {
  for (const auto& p : properties_)
    if (p.name() == name) return &p;
  return nullptr;
}

}  // namespace platform::modules
