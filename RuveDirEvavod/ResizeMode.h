#pragma once
#include <optional>
#include <string>

#include "platform/uikit/ViewTypes.h"

namespace ruvedirevavod {

// How the picture is fitted into the drawable.
enum class ResizeMode { contain, cover, stretch, fill, original };

// "cover", "stretch", "fill", "original" or "center" in any letter case; anything else contain.
ResizeMode parseResizeMode(const std::optional<std::string>& text);

// The content mode that the drawable takes for a resize mode.
platform::uikit::ContentMode contentModeFor(ResizeMode mode);

}  // namespace ruvedirevavod
