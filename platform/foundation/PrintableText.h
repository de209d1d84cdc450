#pragma once
// Outside text (a server's bytes, a file's name or contents, a library's message) made safe to
// quote in a line written to a terminal or a log.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::foundation {

// Far above any message of the libraries' own; a text that carries a whole long address is cut.
inline constexpr std::size_t kPrintableTextLimit = 4096;

// The text with control characters (C0, DEL, C1) and bytes that are not well-formed UTF-8
// written as escapes ("\n", "\t", "\r", "\x1B", "\u009B", "\xFF"), the rest unchanged; cut
// after kPrintableTextLimit bytes of output, with " [N more bytes]" saying how much was left.
std::string printableText(std::string_view text);

}  // namespace platform::foundation
