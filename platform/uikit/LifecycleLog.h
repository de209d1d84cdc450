#pragma once
// One line on standard error for each lifecycle notification the application posts, in the
// order posted ("UIApplicationMain: UIApplicationDidEnterBackgroundNotification"), so that
// whoever runs the application can follow its trips to the background and back.
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace platform::uikit {

class LifecycleLog {
 public:
  LifecycleLog();  // main thread
  ~LifecycleLog();
  LifecycleLog(const LifecycleLog&) = delete;
  LifecycleLog& operator=(const LifecycleLog&) = delete;

 private:
  std::vector<std::shared_ptr<foundation::NotificationCenter::Token>> tokens_;
};

}  // namespace platform::uikit
