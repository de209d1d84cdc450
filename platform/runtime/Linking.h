#pragma once
// The runtime's linking layer: passes links that open the application, and the page addresses
// of handed-off web-browsing activities, to the script. Main thread.
#include <memory>

#include "platform/foundation/URL.h"
#include "platform/uikit/ApplicationTypes.h"
#include "platform/uikit/UserActivity.h"

namespace platform::uikit {
class Application;
}

namespace platform::runtime {

class Linking {
 public:
  // Passes the URL to the script; answers yes.
  static bool openURL(uikit::Application& application, const foundation::URL& url,
                      const uikit::OpenURLOptions& options);
  // Passes a web-browsing activity's page address to the script; answers yes in every case and
  // never calls the restoration handler.
  static bool continueUserActivity(uikit::Application& application,
                                   const std::shared_ptr<uikit::UserActivity>& userActivity,
                                   const uikit::RestorationHandler& restorationHandler);
};

}  // namespace platform::runtime
