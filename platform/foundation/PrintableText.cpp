/*
 * Turns arbitrary bytes into text for a terminal or log. Each step decodes one UTF-8 sequence,
 * escapes controls and ill-formed bytes, and copies the rest byte for byte, until the input or the
 * output limit runs out.
 */
#include "platform/foundation/PrintableText.h"

#include <algorithm>
#include <cstdio>

namespace platform::foundation {

namespace {

// The length of the well-formed UTF-8 sequence at `s` (shortest form, no surrogates, at most
// U+10FFFF) and its code point; 0 when the bytes there are none.
std::size_t decodeUtf8(std::string_view s, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  char32_t min;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2, cp = lead & 0x1f, min = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, cp = lead & 0x0f, min = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or a lead from 0xF8 up cannot start a sequence.
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3f);
  }
  // Overlong forms fail here: C0 80 decodes to 0, which is below the two-byte minimum 0x80, so
  // each of its bytes is then escaped on its own.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return length;
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%0*X", prefix, digits, value);
  out += buf;
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kPrintableTextLimit) + 32);
  std::size_t i = 0;
  // The limit is checked before each step, so output may pass it by one escape of at most six
  // characters; the reserve's extra 32 covers that.
  while (i < text.size() && out.size() < kPrintableTextLimit) {
    char32_t cp = 0;
    const std::size_t length = decodeUtf8(text.substr(i), cp);
    if (length == 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);  // not UTF-8
      ++i;
      continue;
    }
    if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7f) {
      appendHex(out, "\\x", static_cast<unsigned>(cp), 2);
    } else if (cp >= 0x80 && cp <= 0x9f) {
      appendHex(out, "\\u", static_cast<unsigned>(cp), 4);  // C1 controls: CSI and the like
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  // N counts the input bytes left unread. For example, 5000 ASCII bytes stop at 4096 of output and
  // report " [904 more bytes]".
  if (i < text.size()) out += " [" + std::to_string(text.size() - i) + " more bytes]";
  return out;
}

}  // namespace platform::foundation
