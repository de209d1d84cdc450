// A camera that asks for a password: the right one plays, by basic and by digest
// authentication, and no message of libVLC's that reaches the log shows either password, at
// any verbosity (libVLC's debug messages print addresses without their scheme).
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/View.h"
#include "platform/vlc/Backend.h"
#include "platform/vlc/LibVlcLog.h"
#include "tests/support/FrameWait.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/RtspServer.h"
#include "tests/support/TestClip.h"

using namespace platform;
using namespace std::chrono_literals;
using testsupport::RtspServer;

namespace {

struct Verbosity {
  const char* name;
  std::vector<std::string> options;
  int level;  // as libVlcVerbosity() reads the options
};
void PrintTo(const Verbosity& v, std::ostream* os) { *os << v.name; }

// The server's password; the address carries it percent-encoded ("%40" for '@'). Both
// passwords contain "Pass-", which no line may show in either form.
constexpr const char* kRightPassword = "Right@Pass-1";
constexpr const char* kRightInAddress = "Right%40Pass-1";
constexpr const char* kWrongInAddress = "Wrong%40Pass-2";

using AuthCase = std::tuple<std::string, Verbosity>;  // authentication method, verbosity

class RtspAuthTest : public ::testing::TestWithParam<AuthCase> {
 protected:
  struct Line {
    vlc::LibVlcLogLevel level;
    std::string text;
  };

  void SetUp() override {
    dispatch::mainQueue().reset();
    vlc::resetBackend();
    vlc::setLibVlcLogSink([this](vlc::LibVlcLogLevel level, const std::string& module, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, module + ": " + text});
    });
  }
  void TearDown() override {
    vlc::setLibVlcLogSink(nullptr);
    dispatch::mainQueue().reset();
  }
  std::vector<Line> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool logged(const std::string& text) {
    for (const auto& line : lines())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
  int count(vlc::LibVlcLogLevel level) {
    int n = 0;
    for (const auto& line : lines()) n += line.level == level;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
};

TEST_P(RtspAuthTest, TheRightPasswordPlaysAndNoPasswordIsLogged) {
  const auto& [method, verbosity] = GetParam();
  RtspServer server({.auth = method, .user = "viewer", .password = kRightPassword});
  server.start();
  const std::string hostAndPath = server.url().substr(std::string("rtsp://").size());
  std::vector<std::string> init = {"--rtsp-tcp"};
  init.insert(init.end(), verbosity.options.begin(), verbosity.options.end());
  const std::vector<std::string> media = {":network-caching=200", ":rtsp-caching=200"};
  {
    SCOPED_TRACE("wrong password");
    auto view = std::make_shared<uikit::View>();
    auto player = testsupport::startPlayer(std::string("rtsp://viewer:") + kWrongInAddress + "@" + hostAndPath,
                                           view, init, media);
    ASSERT_TRUE(player);
    // libVLC's report of the failed open, with its address masked.
    EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return logged("rtsp://viewer:***@"); }, 10s));
    EXPECT_FALSE(player->hasVideoOut());
  }
  {
    SCOPED_TRACE("right password");
    auto view = std::make_shared<uikit::View>();
    auto player = testsupport::startPlayer(std::string("rtsp://viewer:") + kRightInAddress + "@" + hostAndPath,
                                           view, init, media);
    ASSERT_TRUE(player);
    ASSERT_TRUE(testsupport::waitForFrames(*view->layer(), 3, 15s));
    // The first pictures may come at the decoder's padded size.
    dispatch::mainQueue().runUntil(
        [&] {
          const auto image = view->layer()->contents();
          return image.width == testsupport::kTestClipWidth && image.height == testsupport::kTestClipHeight;
        },
        5s);
    EXPECT_TRUE(testsupport::showsClip(view->layer()->contents(), server.videoClip()));
  }
  const auto all = lines();
  for (const auto& line : all) EXPECT_EQ(line.text.find("Pass-"), std::string::npos) << line.text;
  // Each level arrives as itself, and only at the verbosity that shows it.
  if (verbosity.level >= 2) {
    EXPECT_GT(count(vlc::LibVlcLogLevel::Debug), 0);
  } else {
    EXPECT_EQ(count(vlc::LibVlcLogLevel::Debug), 0);
  }
  if (verbosity.level < 1) {
    EXPECT_EQ(count(vlc::LibVlcLogLevel::Warning), 0);
  }
  EXPECT_GT(count(vlc::LibVlcLogLevel::Error), 0);  // the failed open
  RecordProperty("logLines", static_cast<int>(all.size()));
}

INSTANTIATE_TEST_SUITE_P(
    MethodsAndVerbosities, RtspAuthTest,
    ::testing::Combine(::testing::Values(std::string("basic"), std::string("digest")),
                       ::testing::Values(Verbosity{"Default", {}, 0}, Verbosity{"Warnings", {"-v"}, 1},
                                         Verbosity{"Debug", {"-vv"}, 2})),
    [](const auto& info) {
      const std::string& method = std::get<0>(info.param);
      return std::string(1, char(std::toupper(method[0]))) + method.substr(1) + "_" +
             std::get<1>(info.param).name;
    });

}  // namespace
