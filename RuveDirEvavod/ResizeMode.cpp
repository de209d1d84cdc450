/*
 * Turns optional resize-mode text into a ResizeMode, and a ResizeMode into the drawable's content
 * mode. Parsing lowercases the text first, so "Cover" gives cover. No text, or an unknown word,
 * gives contain. The lookup table depends on the enum's declaration order.
 */
#include "RuveDirEvavod/ResizeMode.h"

#include "platform/foundation/Strings.h"

namespace ruvedirevavod {

ResizeMode parseResizeMode(const std::optional<std::string>& text) {
  if (!text) return ResizeMode::contain;
  const std::string mode = platform::foundation::lowercased(*text);
  if (mode == "cover") return ResizeMode::cover;
  if (mode == "stretch") return ResizeMode::stretch;
  if (mode == "fill") return ResizeMode::fill;
  // Two words lead to original, and both end up as Center.
  if (mode == "original" || mode == "center") return ResizeMode::original;
  return ResizeMode::contain;
}

platform::uikit::ContentMode contentModeFor(ResizeMode mode) {
  using platform::uikit::ContentMode;
  // Indexed by the mode's ordinal; fill takes the same mode as cover.
  static constexpr ContentMode table[] = {ContentMode::ScaleAspectFit, ContentMode::ScaleAspectFill,
                                          ContentMode::ScaleToFill, ContentMode::ScaleAspectFill,
                                          ContentMode::Center};
  // The cast gives the ordinal. For example, fill is 3, which selects ScaleAspectFill.
  return table[static_cast<int>(mode)];
}

}  // namespace ruvedirevavod
