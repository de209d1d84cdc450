/*
 * Wraps ICU for UTF-8 text. Trimming decodes code points in place with ICU's UTF-8 macros and
 * keeps the bytes, while lowercasing and equivalence convert to ICU strings and back.
 */
#include "platform/foundation/Strings.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace platform::foundation {

namespace {

bool isWhitespaceOrNewline(UChar32 c) {
  // Tab, LF through CR and NEL are listed by hand because they are control characters, outside the
  // separator categories.
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  const auto category = u_charType(c);
  return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR ||
         category == U_PARAGRAPH_SEPARATOR;
}

std::string toUTF8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString fromUTF8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
  // Walk code points from both ends on the UTF-8 bytes so that the inner text stays byte for byte.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // U8_NEXT gives a negative c for an ill-formed sequence, so trimming stops there and such
    // bytes at either end are kept.
    if (c < 0 || !isWhitespaceOrNewline(c)) break;
    begin = next;
  }
  int32_t end = length;
  // Stopping at begin keeps the two walks from overlapping, so an all-space text comes back empty.
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !isWhitespaceOrNewline(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string lowercased(std::string_view text) {
  icu::UnicodeString s = fromUTF8(text);
  // The root locale: no language-specific mappings (Turkish dotless i and the like).
  s.toLower(icu::Locale::getRoot());
  return toUTF8(s);
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
  // Byte-equal texts need no normalizing. Otherwise both go to NFD, so U+00E9 and "e" followed by
  // U+0301 both become e plus U+0301 and compare equal. Any ICU failure answers false.
  if (a == b) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString left = nfd->normalize(fromUTF8(a), status);
  const icu::UnicodeString right = nfd->normalize(fromUTF8(b), status);
  return U_SUCCESS(status) && left == right;
}

}  // namespace platform::foundation
