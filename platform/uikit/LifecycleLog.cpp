/*
 * Subscribes one observer per logged notification to the default center at construction and
 * removes each by its token at destruction.
 */
#include "platform/uikit/LifecycleLog.h"

#include <cstdio>

#include "platform/uikit/Application.h"

namespace platform::uikit {

LifecycleLog::LifecycleLog() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Only these three are observed; any other notification the application posts prints nothing.
  for (const char* name : {UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                           UIApplicationDidBecomeActiveNotification})
    tokens_.push_back(center.addObserver(name, [](const foundation::Notification& notification) {
      std::fprintf(stderr, "UIApplicationMain: %s\n", notification.name.c_str());
    }));
}

LifecycleLog::~LifecycleLog() {
  // Each token is removed from the same default center it was added to.
  for (const auto& token : tokens_) foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace platform::uikit
