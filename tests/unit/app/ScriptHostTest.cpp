/*
 * Checks how a root view loads a JSON bundle and places the views its component names. The
 * fixture's run builds a fresh root view, runs the script, advances the manual main queue, and
 * returns the stderr lines that begin with "error: ". Tests expect a missing or unreadable bundle
 * to give one error line and no subviews, and text quoted in an error line to be escaped into one
 * printable line. They also expect views placed with their frames and colours, unknown modules
 * reported while the rest are placed, events and conversion failures delivered to the script as
 * JSON lines in the fixture's log, and the placed views freed along with the root view.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/ReactNativeDelegate.h"
#include "platform/runtime/RootView.h"

namespace quillora::testing {
namespace {

using platform::foundation::URL;
using platform::runtime::RootView;

class ScriptHostTest : public AppFixture {
 protected:
  // Runs component "main" from the bundle location in a fresh root view; answers the error
  // lines written meanwhile (all that was written is kept in `written`).
  std::vector<std::string> run(const std::optional<URL>& location) {
    // Each run replaces the root view, so views and the script host of an earlier run are dropped.
    rootView = std::make_shared<RootView>(platform::uikit::makeRect(0, 0, 200, 100), "main",
                                          nlohmann::json::object(), std::nullopt);
    ::testing::internal::CaptureStderr();
    rootView->runScript(location);
    // Advancing the main queue 50 ms lets work the script posted there run before stderr is read.
    platform::dispatch::mainQueue().advance(platform::dispatch::seconds(0.05));
    const std::string err = ::testing::internal::GetCapturedStderr();
    written = err;
    std::vector<std::string> errorLines;
    std::size_t start = 0;
    while (start < err.size()) {
      const auto end = err.find('\n', start);
      // When no newline follows, end is npos and substr takes the rest, so an unterminated last
      // line still counts.
      const auto line = err.substr(start, end - start);
      // rfind with position 0 only matches at the start, making this a prefix test.
      if (line.rfind("error: ", 0) == 0) errorLines.push_back(line);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return errorLines;
  }
  // Resolves main.jsbundle as the delegate does, giving none when the file is absent.
  std::optional<URL> bundleLocation() { return ReactNativeDelegate().bundleURL(); }

  std::shared_ptr<RootView> rootView;
  std::string written;
};

TEST_F(ScriptHostTest, AMissingOrUnreadableBundleGivesOneErrorLineAndAnEmptyRootView) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"missing", std::nullopt},
      {"not JSON", "function main() {}"},
      {"no component main", R"({"components":{"other":[]}})"},
      {"components not an object", R"({"components":[1]})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Removed first so each case starts from no bundle; the missing case writes nothing back.
    std::filesystem::remove(bundleDir / "main.jsbundle");
    if (text) writeFile(bundleDir / "main.jsbundle", *text);
    const auto errors = run(bundleLocation());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(rootView->subviews().empty());
    EXPECT_TRUE(log->empty());
  }
  // A bundle location that names no readable file.
  const auto errors = run(URL::fileURL((bundleDir / "gone.jsbundle").string()));
  ASSERT_EQ(errors.size(), 1u);
  // The error line names the file that could not be read.
  EXPECT_NE(errors[0].find("gone.jsbundle"), std::string::npos);
}

// What an error line quotes (the parser's message with the bundle's bytes, a file name, a
// module name) is escaped: one line, printable ASCII only here, the bytes shown as escapes.
TEST_F(ScriptHostTest, AnErrorLineEscapesTheTextItQuotes) {
  struct Case {
    const char* name;
    std::string fileName;
    std::optional<std::string> text;  // none: no such file
    std::vector<std::string> shown;
  };
  // Expected escapes: a byte outside printable ASCII shows as backslash x and two upper-case hex
  // digits, such as \xFF, \x1B or \x7F, while newline and tab show as \n and \t.
  const std::vector<Case> cases = {
      {"a byte that is not UTF-8", "main.jsbundle", R"({"components":{"main":[{"module":"rtsp://x)" "\xff" R"("}]}})",
       {"last read: '\"rtsp://x\\xFF'"}},
      {"control characters in the file name", "gone\x1b[2J\n.jsbundle", std::nullopt, {"gone\\x1B[2J\\n.jsbundle: "}},
      {"both", "bad\t\x7f.jsbundle", "[\"\xc3\"]", {"bad\\t\\x7F.jsbundle: ", "\\xC3"}},
      {"a module name with a control character", "main.jsbundle",
       R"({"components":{"main":[{"module":"No\u001b]0;Such"}]}})", {"No\\x1B]0;Such"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = bundleDir / c.fileName;
    if (c.text) writeFile(path, *c.text);
    EXPECT_EQ(run(URL::fileURL(path.string())).size(), 1u);
    ASSERT_FALSE(written.empty());
    // The only newline is the last byte, so everything written is one line.
    EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
    for (const char byte : written.substr(0, written.size() - 1))
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << "byte " << int(static_cast<unsigned char>(byte)) << " in " << written;
    for (const auto& part : c.shown) EXPECT_NE(written.find(part), std::string::npos) << written;
  }
}

TEST_F(ScriptHostTest, PlacesTheComponentsViewsWithTheirFrames) {
  writeBundle(R"([{"module":"RuveDirEvavod","frame":[10,20,120,60],"backgroundColor":"#102030"},
                  {"module":"RuveDirEvavod"}])");
  EXPECT_TRUE(run(bundleLocation()).empty());
  ASSERT_EQ(rootView->subviews().size(), 2u);
  EXPECT_EQ(rootView->subviews()[0]->frame(), platform::uikit::makeRect(10, 20, 120, 60));
  // Each colour channel is its hex byte over 255, so 0x10 gives 16/255.
  EXPECT_EQ(rootView->subviews()[0]->backgroundColor(),
            (platform::uikit::Color{0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1}));
  // Without a frame a view fills the root view and follows its size.
  EXPECT_EQ(rootView->subviews()[1]->frame(), rootView->bounds());
  // The frameless view follows the root view's new size.
  rootView->setFrame(platform::uikit::makeRect(0, 0, 300, 150));
  EXPECT_EQ(rootView->subviews()[1]->frame(), platform::uikit::makeRect(0, 0, 300, 150));
  ASSERT_NE(rootView->scriptHost(), nullptr);
  EXPECT_EQ(rootView->scriptHost()->placedViews().size(), 2u);
}

TEST_F(ScriptHostTest, AnUnknownModuleIsReportedAndTheOtherViewsArePlaced) {
  // Only the third entry gives a view; the first names no module and the second names one without
  // a view.
  writeBundle(R"([{"module":"NoSuchModule"},{"module":"Clipboard"},{"module":"RuveDirEvavod"}])");
  const auto errors = run(bundleLocation());
  EXPECT_EQ(errors.size(), 2u);  // one module unknown, one without a view
  EXPECT_EQ(rootView->subviews().size(), 1u);
}

TEST_F(ScriptHostTest, EventsOfThePlacedViewsReachTheScriptAsOneJSONLineEach) {
  // Making player creation fail gives the placed view an error event to send.
  recorder->setFailPlayerCreation(true);
  writeBundle(R"([{"module":"RuveDirEvavod","props":{"url":"rtsp://127.0.0.1:8554/cam","paused":false}}])");
  EXPECT_TRUE(run(bundleLocation()).empty());
  // The failure arrives later on the main queue, so more time is advanced.
  platform::dispatch::mainQueue().advance(platform::dispatch::seconds(0.2));
  ASSERT_FALSE(log->empty());
  // Each script log line is the prefix "script " followed by JSON; the prefix is stripped before
  // parsing.
  const auto event = nlohmann::json::parse(log->front().substr(std::string("script ").size()));
  EXPECT_EQ(event, (nlohmann::json{{"event", "onError"},
                                   {"viewTag", rootView->scriptHost()->placedViews().at(0)},
                                   {"payload", {{"message", "Failed to create VLC player"},
                                                {"url", "rtsp://127.0.0.1:8554/cam"}}}}));
}

TEST_F(ScriptHostTest, AValueThatDoesNotConvertIsReportedToTheScript) {
  // A number where text is expected: run reports no error line, and the failure reaches the script
  // as a propertyError event instead.
  writeBundle(R"([{"module":"RuveDirEvavod","props":{"url":5}}])");
  EXPECT_TRUE(run(bundleLocation()).empty());
  ASSERT_EQ(log->size(), 1u);
  const auto event = nlohmann::json::parse(log->front().substr(std::string("script ").size()));
  EXPECT_EQ(event["event"], "propertyError");
  EXPECT_EQ(event["property"], "url");
}

TEST_F(ScriptHostTest, TheViewsGoWithTheRootView) {
  writeBundle(R"([{"module":"RuveDirEvavod"}])");
  run(bundleLocation());
  // Held weakly so the test itself does not keep the view alive.
  const std::weak_ptr<platform::uikit::View> placed = rootView->subviews().at(0);
  rootView.reset();
  // Advancing the queue lets any release posted there run before the check.
  platform::dispatch::mainQueue().advance(platform::dispatch::seconds(1));
  EXPECT_TRUE(placed.expired());
}

}  // namespace
}  // namespace quillora::testing
