#pragma once
// Stand-ins for the platform packages' application-delegate subscribers. Each answers only the
// callbacks its package answers, and handles nothing: links and activities pass on unhandled.
#include "platform/modules/AppDelegateSubscriber.h"

namespace platform::packages {

// The file-system package's handler of background file transfers.
class FileSystemBackgroundSessionHandler final : public modules::AppDelegateSubscriber {
 public:
  bool handleEventsForBackgroundURLSession(uikit::Application& application, const std::string& identifier,
                                           const std::function<void()>& completionHandler) override {
    completionHandler();  // no transfers run here, so their events are all handled
    return true;
  }
};

class LinkingAppDelegateSubscriber final : public modules::AppDelegateSubscriber {
 public:
  std::optional<bool> openURL(uikit::Application&, const foundation::URL&, const uikit::OpenURLOptions&) override {
    return false;
  }
  std::optional<bool> continueUserActivity(uikit::Application&, const std::shared_ptr<uikit::UserActivity>&,
                                           const uikit::RestorationHandler&) override {
    return false;
  }
};

class RouterAppDelegateSubscriber final : public modules::AppDelegateSubscriber {
 public:
  std::optional<bool> continueUserActivity(uikit::Application&, const std::shared_ptr<uikit::UserActivity>&,
                                           const uikit::RestorationHandler&) override {
    return false;
  }
};

class ScreenOrientationAppDelegateSubscriber final : public modules::AppDelegateSubscriber {
 public:
  std::optional<bool> didFinishLaunchingWithOptions(uikit::Application&,
                                                    const std::optional<uikit::LaunchOptions>&) override {
    return true;
  }
  std::optional<uikit::InterfaceOrientationMask> supportedInterfaceOrientationsForWindow(
      uikit::Application&, const std::shared_ptr<uikit::Window>&) override {
    return uikit::orientation::AllButUpsideDown;
  }
};

class SplashScreenAppDelegateSubscriber final : public modules::AppDelegateSubscriber {
 public:
  void customizeRootView(uikit::View&) override {}
};

}  // namespace platform::packages
