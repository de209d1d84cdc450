#pragma once
// The code-signing entitlements that the framework reads: the application groups, if any.
#include <optional>
#include <string>
#include <vector>

namespace platform::modules {

struct Entitlements {
  std::optional<std::vector<std::string>> appGroups;  // JSON key "appGroups"
  bool operator==(const Entitlements&) const = default;
};

// Decodes the entitlements JSON text (as UTF-8). When that fails it logs at error level and
// answers entitlements without application groups.
Entitlements decodeEntitlements(const std::string& json);

}  // namespace platform::modules
