#pragma once
#include <cstdint>

namespace platform::modules {

// The number under which the framework registers a placed view; the script names views by it.
using ViewTag = std::int64_t;

}  // namespace platform::modules
