#include "platform/modules/Entitlements.h"

#include <nlohmann/json.hpp>

#include "platform/modules/Log.h"

namespace platform::modules {

Entitlements decodeEntitlements(const std::string& json) {
  try {
    // The parser rejects text that is not valid UTF-8 as well as malformed JSON.
    const auto document = nlohmann::json::parse(json);
    if (!document.is_object()) throw std::invalid_argument("the entitlements are not a JSON object");
    Entitlements entitlements;
    if (const auto it = document.find("appGroups"); it != document.end() && !it->is_null())
      entitlements.appGroups = it->get<std::vector<std::string>>();
    return entitlements;
  } catch (const std::exception& e) {
    log(LogLevel::Error, std::string("Failed to decode the code-signing entitlements: ") + e.what());
    return {};
  }
}

}  // namespace platform::modules
