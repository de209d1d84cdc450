/*
 * SetUp swaps process-wide singletons for test-owned ones and saves what it replaces. These are
 * the main queue's clock, the player backend, the subscriber and root-view-handler registries, the
 * script event sink, the main bundle path, the main screen bounds and the shared application.
 * TearDown puts them back and removes the test's work directory. RecordingSubscriber and the
 * script sink append to the one shared Log, so a test sees subscriber callbacks and script events
 * interleaved in call order. The helpers create the per-test directory on first use, write the
 * bundle, register subscribers and launch a delegate.
 */
#pragma once
// The application shell on the manual clock: a shared application, recording subscribers in
// place of the registered ones, the script's events captured, the main bundle in a directory of
// the test's own, the recording player backend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/modules/AppDelegateSubscriberRegistry.h"
#include "platform/modules/RootViewHandlerRegistry.h"
#include "platform/runtime/ScriptConsole.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/UIApplication.h"
#include "platform/vlc/RecordingBackend.h"

namespace quillora::testing {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// A subscriber that records the callbacks it answers into a shared log and answers as told.
class RecordingSubscriber : public platform::modules::AppDelegateSubscriber {
 public:
  RecordingSubscriber(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}

  // Defaults to yes so that a plain subscriber logs its launches; nullopt makes it silent.
  std::optional<bool> launchAnswer = true;
  std::optional<bool> openURLAnswer;           // none: does not answer the callback
  std::optional<bool> continueActivityAnswer;  // none: does not answer the callback
  std::optional<platform::uikit::LaunchOptions> receivedLaunchOptions;
  bool windowKeyAtLaunch = false;
  platform::uikit::RestorationHandler receivedRestorationHandler;

  std::optional<bool> didFinishLaunchingWithOptions(
      platform::uikit::Application& application,
      const std::optional<platform::uikit::LaunchOptions>& launchOptions) override {
    // A silent subscriber returns before logging or recording, so receivedLaunchOptions and
    // windowKeyAtLaunch keep their defaults.
    if (!launchAnswer) return std::nullopt;
    log_->push_back(name_ + " launch");
    receivedLaunchOptions = launchOptions;
    // Reads the window through the application's current delegate; a missing delegate or window
    // leaves the flag false.
    const auto window = application.delegate() ? application.delegate()->window() : nullptr;
    windowKeyAtLaunch = window && window->isKeyWindow() && !window->isHidden();
    return launchAnswer;
  }
  std::optional<bool> openURL(platform::uikit::Application&, const platform::foundation::URL& url,
                              const platform::uikit::OpenURLOptions&) override {
    // Logs only when it answers, yes or no; the URL's absolute string is part of the entry so that
    // tests can match it.
    if (openURLAnswer) log_->push_back(name_ + " openURL " + url.absoluteString());
    return openURLAnswer;
  }
  std::optional<bool> continueUserActivity(platform::uikit::Application&,
                                           const std::shared_ptr<platform::uikit::UserActivity>&,
                                           const platform::uikit::RestorationHandler& handler) override {
    // The handler is kept only when the subscriber answers, so a test that needs
    // receivedRestorationHandler must set an answer.
    if (continueActivityAnswer) {
      log_->push_back(name_ + " continueUserActivity");
      receivedRestorationHandler = handler;
    }
    return continueActivityAnswer;
  }

 private:
  std::string name_;
  std::shared_ptr<Log> log_;
};

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Main queue time is driven by a ManualMonotonicClock owned by this test rather than by wall
    // time.
    platform::dispatch::mainQueue().reset(std::make_shared<platform::dispatch::ManualMonotonicClock>());
    platform::vlc::setBackend(recorder);
    // Saved before clearing so that TearDown can restore whatever was registered before the test.
    savedSubscribers = subscriberRegistry().subscribers();
    savedHandlers = handlerRegistry().handlers();
    subscriberRegistry().setSubscribers({});
    handlerRegistry().setHandlers({});
    // The lambda holds its own copy of the log pointer. Each event is logged as "script " plus the
    // compact JSON dump, which tests match literally.
    platform::runtime::setScriptEventSink([log = log](const nlohmann::json& event) {
      log->push_back("script " + event.dump());
    });
    savedBundlePath = platform::foundation::Bundle::mainBundle().bundlePath();
    bundleDir = makeDirectory("bundle");
    // Points the main bundle at this test's directory so that writeBundle's file is the one a
    // launch reads.
    platform::foundation::Bundle::mainBundle().setBundlePath(bundleDir.string());
    savedScreen = platform::uikit::Screen::mainScreen().bounds();
    application = std::make_shared<platform::uikit::Application>();
    platform::uikit::Application::setSharedApplication(application);
  }

  void TearDown() override {
    application->setDelegate(nullptr);
    platform::uikit::Application::setSharedApplication(nullptr);
    application.reset();
    platform::dispatch::mainQueue().reset();
    platform::uikit::Screen::mainScreen().setBounds(savedScreen);
    platform::foundation::Bundle::mainBundle().setBundlePath(savedBundlePath);
    platform::runtime::setScriptEventSink(nullptr);
    subscriberRegistry().setSubscribers(savedSubscribers);
    handlerRegistry().setHandlers(savedHandlers);
    platform::vlc::resetBackend();
    // The error_code overload keeps a missing or undeletable work directory from throwing inside
    // TearDown.
    std::error_code ec;
    fs::remove_all(workDir, ec);
  }

  static platform::modules::AppDelegateSubscriberRegistry& subscriberRegistry() {
    return platform::modules::AppDelegateSubscriberRegistry::shared();
  }
  static platform::modules::RootViewHandlerRegistry& handlerRegistry() {
    return platform::modules::RootViewHandlerRegistry::shared();
  }

  // A fresh directory under the build's test work directory.
  fs::path makeDirectory(const std::string& name) {
    // Computed once per test from the suite, the test name and the pid. A '/' in a parameterised
    // name, such as "P/Case", becomes "P_Case" so the name stays one path component. A leftover
    // directory of that name is removed first.
    if (workDir.empty()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string unique = std::string("unit-app-") + info->test_suite_name() + "-" + info->name() + "-" +
                           std::to_string(::getpid());
      for (auto& c : unique)
        if (c == '/') c = '_';
      workDir = fs::path(QUILLORA_TEST_WORK_DIR) / unique;
      fs::remove_all(workDir);
    }
    const auto dir = workDir / name;
    // Also creates workDir itself on first use; asking for the same name twice returns the
    // existing directory.
    fs::create_directories(dir);
    return dir;
  }

  void writeFile(const fs::path& path, const std::string& text) {
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  // A bundle whose component "main" places the given views (a JSON array text).
  void writeBundle(const std::string& viewsJSON = "[]") {
    // With the default "[]", the file reads {"components":{"main":[]}}.
    writeFile(bundleDir / "main.jsbundle", R"({"components":{"main":)" + viewsJSON + "}}");
  }

  std::shared_ptr<RecordingSubscriber> addSubscriber(const std::string& name) {
    auto subscriber = std::make_shared<RecordingSubscriber>(name, log);
    // Tests number subscribers s1, s2, ... in the order they add them, and read that numbering
    // back as "first" and "last".
    subscriberRegistry().add(subscriber);
    return subscriber;
  }

  // Creates the delegate as UIKit does and sends it the launch.
  std::shared_ptr<AppDelegate> launch(const std::optional<platform::uikit::LaunchOptions>& options, bool* answer = nullptr) {
    auto delegate = std::make_shared<AppDelegate>();
    application->setDelegate(delegate);
    // finishLaunching delivers the launch to the delegate. Its answer is reported only when the
    // caller asks for it.
    const bool launched = application->finishLaunching(options);
    if (answer) *answer = launched;
    return delegate;
  }

  std::shared_ptr<platform::vlc::RecordingBackend> recorder = std::make_shared<platform::vlc::RecordingBackend>();
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<platform::uikit::Application> application;
  fs::path workDir;
  fs::path bundleDir;

 private:
  std::vector<std::shared_ptr<platform::modules::AppDelegateSubscriber>> savedSubscribers;
  std::vector<std::shared_ptr<platform::modules::RootViewHandler>> savedHandlers;
  std::string savedBundlePath;
  platform::uikit::Rect savedScreen;
};

}  // namespace quillora::testing
