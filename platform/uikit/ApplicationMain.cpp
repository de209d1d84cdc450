#include "platform/uikit/ApplicationMain.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/PrintableText.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/DesktopWindowServer.h"
#include "platform/uikit/LifecycleLog.h"
#include "platform/uikit/SignalWatcher.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"

namespace platform::uikit {

namespace {

using dispatch::mainQueue;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "UIApplicationMain: %s\n", message.c_str());
  std::abort();
}

template <class T>
std::shared_ptr<T> instantiate(const std::string& className) {
  const objc::Class* cls = objc::lookUpClass(className);
  if (!cls) fatal("no class named '" + className + "'");
  auto instance = std::dynamic_pointer_cast<T>(cls->createInstance());
  if (!instance) fatal("class '" + className + "' cannot serve here");
  return instance;
}

struct Arguments {
  std::optional<foundation::URL> launchURL;
  std::optional<std::string> snapshotPath;
  std::optional<Size> screenSize;
};

Arguments parseArguments(int argc, char* argv[]) {
  Arguments args;
  constexpr std::string_view snapshotFlag = "--window-snapshot=";
  constexpr std::string_view screenFlag = "--screen-size=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.substr(0, snapshotFlag.size()) == snapshotFlag) {
      args.snapshotPath = std::string(arg.substr(snapshotFlag.size()));
    } else if (arg.substr(0, screenFlag.size()) == screenFlag) {
      int width = 0, height = 0;
      if (std::sscanf(argv[i] + screenFlag.size(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
        args.screenSize = Size{double(width), double(height)};
    } else if (!args.launchURL && !arg.empty() && arg[0] != '-') {
      // Only an absolute URL (with a scheme) can open the application.
      if (auto url = foundation::URL::fromString(arg); url && !url->scheme().empty())
        args.launchURL = std::move(url);
    }
  }
  return args;
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], const std::optional<std::string>& principalClassName,
                      const std::optional<std::string>& delegateClassName) {
  // Blocked before any thread starts, so every later thread inherits the mask and only the
  // watcher receives them.
  const sigset_t set = SignalWatcher::handledSignals();
  sigset_t previousMask;
  pthread_sigmask(SIG_BLOCK, &set, &previousMask);
  mainQueue().bindToCurrentThread();

  const Arguments args = parseArguments(argc, argv);
  if (args.screenSize) Screen::mainScreen().setBounds(Rect{{0, 0}, *args.screenSize});
  auto application = instantiate<Application>(principalClassName.value_or("UIApplication"));
  Application::setSharedApplication(application);
  if (delegateClassName) application->setDelegate(instantiate<ApplicationDelegate>(*delegateClassName));

  {
    SignalWatcher watcher(application);
    const LifecycleLog lifecycleLog;
    // A desktop window when the process has a display; headless otherwise.
    const auto desktop = DesktopWindowServer::connect(application);
    mainQueue().async([application, url = args.launchURL] {
      std::optional<LaunchOptions> options;
      if (url) options = LaunchOptions{{UIApplicationLaunchOptionsURLKey, url->absoluteString()}};
      const bool launched = application->finishLaunching(options);
      if (url && launched) application->openURL(*url, {});
      application->becomeActive();
    });
    mainQueue().run();

    if (args.snapshotPath) {
      const auto delegate = application->delegate();
      const auto window = delegate ? delegate->window() : nullptr;
      std::string error;
      if (!window) {
        std::fprintf(stderr, "UIApplicationMain: no window to write to %s\n",
                     foundation::printableText(*args.snapshotPath).c_str());
      } else if (!window->writePNG(*args.snapshotPath, &error)) {
        std::fprintf(stderr, "UIApplicationMain: cannot write %s: %s\n",
                     foundation::printableText(*args.snapshotPath).c_str(),
                     foundation::printableText(error).c_str());
      }
    }
  }

  // Teardown on the main thread: the delegate and everything it holds, then the main queue's last
  // turn, which also waits for what other threads still hand over (a view's last reference
  // among it), so that every view goes here, on the main thread, and none during exit.
  Application::setSharedApplication(nullptr);
  application->setDelegate(nullptr);
  application.reset();
  mainQueue().finish();
  // SIGINT and SIGTERM stay blocked: one that comes while the process ends (here or in its exit)
  // asks for what is already done, and must not end it by the signal instead of its status.
  SignalWatcher::discardEndRequests();
  sigset_t after = previousMask;
  sigaddset(&after, SIGINT);
  sigaddset(&after, SIGTERM);
  pthread_sigmask(SIG_SETMASK, &after, nullptr);
  return 0;
}

}  // namespace platform::uikit
