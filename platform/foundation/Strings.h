#pragma once
// Unicode text helpers (ICU), on UTF-8 strings.
#include <string>
#include <string_view>

namespace platform::foundation {

// Trims both ends of the white-space-and-newline set: the Unicode space, line and paragraph
// separators (Zs, Zl, Zp), the tab, U+000A to U+000D and U+0085.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// Unicode lowercase mapping of each character, independent of the user's language and region.
std::string lowercased(std::string_view text);

// Whether two texts are canonically equivalent (a precomposed letter equals its decomposed form).
bool canonicallyEquivalent(std::string_view a, std::string_view b);

}  // namespace platform::foundation
