// The text of libVLC's messages as the application writes it.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vlc/LibVlcLog.h"

using platform::vlc::LibVlcLog;
using platform::vlc::libVlcVerbosity;
using platform::vlc::printableLogText;

namespace {

struct TextCase {
  const char* name;
  std::string message;
  std::string printed;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class PrintableLogTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrintableLogTextTest, IsWrittenSo) { EXPECT_EQ(printableLogText(GetParam().message), GetParam().printed); }

INSTANTIATE_TEST_SUITE_P(
    Messages, PrintableLogTextTest,
    ::testing::Values(
        TextCase{"PlainTextAndUtf8StayAsTheyAre", "caméra « entrée » 摄像机 🎥: 404 Not Found",
                 "caméra « entrée » 摄像机 🎥: 404 Not Found"},
        TextCase{"PasswordOfAnAddressIsMasked",
                 "VLC is unable to open the MRL 'rtsp://admin:wrong@127.0.0.1:554/live'. Check the log for details.",
                 "VLC is unable to open the MRL 'rtsp://admin:***@127.0.0.1:554/live'. Check the log for details."},
        TextCase{"EveryAddressOfAMessageAnySchemeAnyEnd",
                 "from http://u:p1@host?x=1 to rtsps://v:p2@host#f and ftp://w:p3@host",
                 "from http://u:***@host?x=1 to rtsps://v:***@host#f and ftp://w:***@host"},
        TextCase{"PasswordHoldingAtSignsColonsAndQuotes", "'rtsp://user:p@ss:w'ord@cam:554/x'",
                 "'rtsp://user:***@cam:554/x'"},
        TextCase{"EmptyPasswordAndUserWithoutOne", "rtsp://user:@cam/ rtsp://user@cam/ rtsp://cam/a:b@c",
                 "rtsp://user:***@cam/ rtsp://user@cam/ rtsp://cam/a:b@c"},
        // libVLC's debug messages write an address without its scheme as well.
        TextCase{"AddressWithoutSchemeAsLibVlcWritesIt",
                 "`rtsp://admin:s3cret@127.0.0.1:8554/test' gives access `rtsp' demux `any' path "
                 "`admin:s3cret@127.0.0.1:8554/test'",
                 "`rtsp://admin:***@127.0.0.1:8554/test' gives access `rtsp' demux `any' path "
                 "`admin:***@127.0.0.1:8554/test'"},
        TextCase{"AddressWithoutSchemeInQuotes",
                 "creating demux: access='rtsp' demux='any' location='admin:s3cret@127.0.0.1:8554/test' file='(null)'",
                 "creating demux: access='rtsp' demux='any' location='admin:***@127.0.0.1:8554/test' file='(null)'"},
        TextCase{"AddressWithoutSchemeAnyStartAnyEnd",
                 "admin:p@ss'w%40rd@cam:554 (u:p2@h) [v:@h] \"w:p3@h?x\" <x:p4@h#f>\tlast:p5@h:1'",
                 "admin:***@cam:554 (u:***@h) [v:***@h] \"w:***@h?x\" <x:***@h#f>\\tlast:***@h:1'"},
        TextCase{"WordsThatAreNoAddressStay",
                 "at 10:30 user@example.org a:b no-at /x/a:b@c rtsp://cam/a:b@c",
                 "at 10:30 user@example.org a:b no-at /x/a:b@c rtsp://cam/a:b@c"},
        TextCase{"TerminalControlsAreEscaped", "\x1b[2J\x1b]0;title\x07|\r|\n|\t|\x08|\x7f|" + std::string(1, '\0'),
                 "\\x1B[2J\\x1B]0;title\\x07|\\r|\\n|\\t|\\x08|\\x7F|\\x00"},
        TextCase{"C1ControlsAreEscaped", "\xc2\x9b" "31m\xc2\x85", "\\u009B31m\\u0085"},
        TextCase{"BytesThatAreNoUtf8AreEscaped", "\xff\xfe|\xc3 |\xc0\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xe2\x82",
                 "\\xFF\\xFE|\\xC3 |\\xC0\\xAF|\\xED\\xA0\\x80|\\xF4\\x90\\x80\\x80|\\xE2\\x82"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintableLogText, WhateverTheBytesTheTextHasNoControlCharacterAndIsUtf8) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string message(300, '\0');
    for (auto& c : message) c = static_cast<char>(byte(random));
    const std::string printed = printableLogText(message);
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const auto c = static_cast<unsigned char>(printed[i]);
      ASSERT_TRUE(c >= 0x20 && c != 0x7f) << "byte " << int(c) << " at " << i;
      if (c == 0xc2) {
        ASSERT_FALSE(i + 1 < printed.size() && static_cast<unsigned char>(printed[i + 1]) < 0xa0);
      }
    }
    // Escaped output decodes as UTF-8 (iconv-free check: every lead byte has its continuations).
    for (std::size_t i = 0; i < printed.size();) {
      const auto c = static_cast<unsigned char>(printed[i]);
      const std::size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
      ASSERT_TRUE(c < 0x80 || c >= 0xc2) << "at " << i;
      for (std::size_t k = 1; k < length; ++k)
        ASSERT_TRUE(i + k < printed.size() && (static_cast<unsigned char>(printed[i + k]) & 0xc0) == 0x80);
      i += length;
    }
  }
}

TEST(PrintableLogText, ALongMessageIsCutAfterItsPasswordIsMasked) {
  const std::string address = "http://admin:secret@cam/live?q=" + std::string(1 << 20, 'a');
  const std::string printed = printableLogText("cannot open " + address + " at all");
  EXPECT_LE(printed.size(), 4200u);
  EXPECT_EQ(printed.rfind("cannot open http://admin:***@cam/live?q=aaa", 0), 0u) << printed.substr(0, 80);
  EXPECT_NE(printed.find(" more bytes]"), std::string::npos);
  EXPECT_EQ(printed.find("secret"), std::string::npos);
}

// An instance's log masks the passwords of its media's addresses wherever a message holds them,
// as written in the address and percent-decoded, before the text is escaped.
struct KnownCase {
  const char* name;
  std::vector<std::string> addresses;
  std::string message;
  std::string printed;
};
void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.name; }

class InstanceLogTest : public ::testing::TestWithParam<KnownCase> {};

TEST_P(InstanceLogTest, MasksThePasswordsOfItsAddresses) {
  LibVlcLog log(0);
  for (const auto& address : GetParam().addresses) log.addAddress(address);
  EXPECT_EQ(log.printable(GetParam().message), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, InstanceLogTest,
    ::testing::Values(
        KnownCase{"AloneAnywhere", {"rtsp://admin:s3cret@cam/live"}, "auth: s3cret rejected (s3crets)",
                  "auth: *** rejected (***s)"},
        KnownCase{"EncodedAndDecoded", {"rtsp://admin:s%2Fcr%40t@cam/live"},
                  "tried s%2Fcr%40t, that is s/cr@t; location='admin:s/cr@t@cam/live'",
                  "tried ***, that is ***; location='admin:***@cam/live'"},
        KnownCase{"DecodedControlsMaskedBeforeEscaping", {"http://u:%1B%5Bx@cam/"}, "password \x1b[x sent",
                  "password *** sent"},
        KnownCase{"LongestFirst", {"rtsp://a:abc@h/", "rtsp://b:abcdef@h/"}, "abcdef, abc, abcde",
                  "***, ***, ***de"},
        KnownCase{"EmptyOrNoPasswordMasksNothing",
                  {"rtsp://admin:@cam/", "rtsp://admin@cam/", "rtsp://cam/a:b@c", "not an address"},
                  "admin: b@c with '' and nothing", "admin: b@c with '' and nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The main thread adds addresses while libVLC's threads write messages.
TEST(InstanceLog, AddsAddressesWhileMessagesAreWritten) {
  LibVlcLog log(2);
  log.addAddress("rtsp://u:pw-0@cam/");
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done) EXPECT_EQ(log.printable("pw-0 and pw-1").find("pw-0"), std::string::npos);
  });
  for (int i = 1; i < 200; ++i) log.addAddress("rtsp://u:pw-" + std::to_string(i) + "@cam/");
  done = true;
  writer.join();
  EXPECT_EQ(log.printable("pw-0 and pw-199"), "*** and ***");
}

// libVLC's own reading of its verbosity options, which our log follows.
TEST(LibVlcVerbosity, FollowsTheLastOptionThatSetsIt) {
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{}, 0},
      {{"--rtsp-tcp", "--avcodec-threads=1"}, 0},
      {{"-v"}, 1},
      {{"-vv"}, 2},
      {{"--verbose=2"}, 2},
      {{"--verbose=1", "--rtsp-tcp"}, 1},
      {{"--quiet"}, -1},
      {{"-q"}, -1},
      {{"-vv", "--quiet"}, -1},
      {{"--quiet", "--verbose=2"}, 2},
      {{"--verbose=x"}, 0},
      {{"-vx", "--verbosely"}, 0},
  };
  for (const auto& [options, verbosity] : cases) {
    std::string joined;
    for (const auto& o : options) joined += o + " ";
    EXPECT_EQ(libVlcVerbosity(options), verbosity) << joined;
  }
}

}  // namespace
