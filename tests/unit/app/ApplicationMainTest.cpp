/*
 * Runs UIApplicationMain end to end with LaunchRecorder as the delegate class, named by its
 * runtime string. launchLog and whenActive are function-local statics because the runtime creates
 * the delegate through its factory, so the delegate cannot be handed the fixture's log. The
 * recorder queues a stop of the main queue once it becomes active, which lets UIApplicationMain
 * return. The log then shows the launch, the activation, the notification and the delegate's
 * release in order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "AppFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/ApplicationMain.h"

namespace quillora::testing {
namespace {

using platform::uikit::Application;

// Outlives each run so that the "released" entry written by the destructor can still be checked;
// runMain clears it first.
Log& launchLog() {
  static Log log;
  return log;
}

// What a test has the application do when it becomes active.
std::function<void()>& whenActive() {
  static std::function<void()> action;
  return action;
}

// Records what UIKit sends it; ends the run loop once the application is active.
class LaunchRecorder : public platform::uikit::ApplicationDelegate {
 public:
  static const platform::objc::Class& objcClass() {
    // Registered under "AppTests.LaunchRecorder" with a factory, so that UIApplicationMain can
    // create an instance from that string.
    static const platform::objc::Class cls("AppTests.LaunchRecorder", nullptr,
                                           platform::objc::factoryOf<LaunchRecorder>());
    return cls;
  }
  ~LaunchRecorder() override { launchLog().push_back("released"); }

  bool didFinishLaunchingWithOptions(Application& application,
                                     const std::optional<platform::uikit::LaunchOptions>& options) override {
    // Records whether the call ran on the main thread and the options as compact JSON, or "none".
    launchLog().push_back(std::string("launch on main ") + (platform::dispatch::isMainThread() ? "yes" : "no") +
                          " options " + (options ? nlohmann::json(*options).dump() : "none"));
    return true;
  }
  bool openURL(Application&, const platform::foundation::URL& url, const platform::uikit::OpenURLOptions&) override {
    launchLog().push_back("openURL " + url.absoluteString());
    return true;
  }
  void applicationDidBecomeActive(Application& application) override {
    launchLog().push_back("didBecomeActive");
    // The test's hook runs before the stop is queued, so anything it queues on the main queue runs
    // first.
    if (whenActive()) whenActive()();
    // As SIGTERM would: the run loop ends after the work queued so far.
    platform::dispatch::mainQueue().async([] { platform::dispatch::mainQueue().stop(); });
  }
};
// Registers the class at load time so that the name lookup in runMain succeeds.
QUILLORA_REGISTER_CLASS(LaunchRecorder);

class ApplicationMainTest : public AppFixture {
 protected:
  int runMain(std::vector<std::string> arguments) {
    // argv[0] is the program name, followed by the test's arguments and a terminating null as C's
    // main expects. The pointers point into arguments, which lives until the call returns.
    arguments.insert(arguments.begin(), "Quillora");
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    launchLog().clear();
    // Observing the notification lets the log show it is posted after the delegate's
    // didBecomeActive.
    const auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::uikit::UIApplicationDidBecomeActiveNotification,
        [](const auto&) { launchLog().push_back("UIApplicationDidBecomeActiveNotification"); });
    const int result = platform::uikit::UIApplicationMain(int(arguments.size()), argv.data(), std::nullopt,
                                                          "AppTests.LaunchRecorder");
    platform::foundation::NotificationCenter::defaultCenter().removeObserver(token);
    return result;
  }
};

TEST_F(ApplicationMainTest, LaunchesOnTheMainThreadBecomesActiveOnceAndTearsDown) {
  EXPECT_EQ(runMain({}), 0);
  EXPECT_EQ(launchLog(), (Log{"launch on main yes options none", "didBecomeActive",
                              "UIApplicationDidBecomeActiveNotification", "released"}));
  EXPECT_EQ(Application::sharedApplication(), nullptr);
}

TEST_F(ApplicationMainTest, ALinkArgumentOpensTheApplicationAsALinkDoes) {
  // Only the last argument is a URL with the app's scheme. It becomes the launch URL option and is
  // also delivered as an openURL, while the other two arguments are ignored.
  EXPECT_EQ(runMain({"--unrelated", "not a link", "quillora://open/cam?id=2"}), 0);
  EXPECT_EQ(launchLog(),
            (Log{R"(launch on main yes options {"UIApplicationLaunchOptionsURLKey":"quillora://open/cam?id=2"})",
                 "openURL quillora://open/cam?id=2", "didBecomeActive", "UIApplicationDidBecomeActiveNotification",
                 "released"}));
}

TEST_F(ApplicationMainTest, EndsOnlyOnceWhatAnotherThreadStillHandsOverHasGoneOnTheMainThread) {
  std::atomic<bool> released{false}, releasedOnMain{false};
  std::thread other;
  whenActive() = [&] {
    // The custom deleter records whether the int is freed on the main thread; the shared_ptr's
    // last owner ends up in a main-queue task.
    std::shared_ptr<int> held(new int(0), [&](int* p) {
      releasedOnMain = platform::dispatch::isMainThread();
      released = true;
      delete p;
    });
    // The handoff token goes to the other thread along with the pointer. The test expects
    // UIApplicationMain not to return before that thread's task, posted about 200 ms after the
    // loop stopped, has run on the main thread.
    other = std::thread([held = std::move(held), handoff = platform::dispatch::mainQueue().expectHandoff()]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the run loop has ended by now
      platform::dispatch::mainQueue().async([last = std::move(held)] {});
    });
  };
  EXPECT_EQ(runMain({}), 0);
  whenActive() = nullptr;
  EXPECT_TRUE(released) << "left for the process's exit";
  EXPECT_TRUE(releasedOnMain);
  other.join();
}

}  // namespace
}  // namespace quillora::testing
