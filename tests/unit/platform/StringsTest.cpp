// Unicode text helpers: trimming, locale-independent lowercasing, canonical equivalence.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <string>

#include "platform/foundation/Strings.h"

using namespace platform::foundation;

namespace {

// Each character is placed twice in front and once behind, then tested alone, which must trim to
// empty. For multibyte characters the failure message shows only the UTF-8 lead byte in hex, not
// the code point.
TEST(StringsTest, TrimsEveryCharacterOfTheWhiteSpaceAndNewlineSetAtBothEnds) {
  const std::string set[] = {
      " ",        "\t",       "\n",           "\v",           "\f",           "\r",
      "\u0085",   "\u00A0",   "\u1680",       "\u2000",       "\u2009",       "\u202F",
      "\u205F",   "\u2028",   "\u2029",       "\u3000",
  };
  for (const auto& ws : set) {
    EXPECT_EQ(trimmingWhitespaceAndNewlines(ws + ws + "rtsp://a b" + ws), "rtsp://a b")
        << "U+" << std::hex << static_cast<int>(static_cast<unsigned char>(ws[0]));
    EXPECT_EQ(trimmingWhitespaceAndNewlines(ws), "");
  }
  // Mixed runs of the set must also go from both ends, and a string made only of them becomes
  // empty.
  const std::string all = " \t\n\v\f\r\u0085\u00A0\u2028\u2029\u3000";
  EXPECT_EQ(trimmingWhitespaceAndNewlines(all + "16:9" + all), "16:9");
  EXPECT_EQ(trimmingWhitespaceAndNewlines(all + all), "");
}

TEST(StringsTest, TrimmingKeepsInnerTextAndCharactersOutsideTheSet) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"a \n b", "a \n b"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is a format character
      {"\uFEFFx", "\uFEFFx"},
      {"\x1Fx\x1F", "\x1Fx\x1F"},           // other control characters stay
      {" \xFF ", "\xFF"},                   // a broken byte ends trimming but is kept
      {" h\u00E9 ", "h\u00E9"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimmingWhitespaceAndNewlines(c.in), c.out) << c.in;
}

TEST(StringsTest, LowercasingIgnoresTheUsersLanguage) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale saved = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(lowercased("COVER"), "cover");
  EXPECT_EQ(lowercased("STRETCH"), "stretch");  // Turkish rules would give a dotless i
  EXPECT_EQ(lowercased("Original"), "original");
  // Non-ASCII capitals lowercase too: É becomes é, and Greek capital alpha becomes small alpha.
  EXPECT_EQ(lowercased("\u00C9T\u00C9 \u0391"), "\u00E9t\u00E9 \u03B1");
  // Spaces and newlines pass through untouched; lowercasing does no trimming.
  EXPECT_EQ(lowercased(" Fill\n"), " fill\n");
  icu::Locale::setDefault(saved, status);
}

TEST(StringsTest, CanonicalEquivalence) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {":network-caching=200", ":network-caching=200", true},
      {"caf\u00E9", "cafe\u0301", true},          // precomposed vs decomposed
      {"\u212B", "\u00C5", true},                  // angstrom sign vs A with ring
      {"q\u0323\u0307", "q\u0307\u0323", true},    // combining marks reordered canonically
      {"--Rtsp-tcp", "--rtsp-tcp", false},         // case counts
      {"--rtsp-tcp ", "--rtsp-tcp", false},        // white space counts
      {"\uFB01", "fi", false},                     // compatibility only
      {"e", "e\u0301", false},
  };
  // Each pair is checked in both orders, since the equivalence must be symmetric.
  for (const auto& c : cases) {
    EXPECT_EQ(canonicallyEquivalent(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(canonicallyEquivalent(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
