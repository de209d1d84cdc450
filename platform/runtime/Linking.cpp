/*
 * Turns opened links and handed-off web pages into url events for the script, each tagged with the
 * callback it came through.
 */
#include "platform/runtime/Linking.h"

#include "platform/runtime/ScriptConsole.h"

namespace platform::runtime {

bool Linking::openURL(uikit::Application&, const foundation::URL& url, const uikit::OpenURLOptions&) {
  deliverToScript({{"event", "url"}, {"url", url.absoluteString()}, {"via", "openURL"}});
  return true;
}

bool Linking::continueUserActivity(uikit::Application&, const std::shared_ptr<uikit::UserActivity>& userActivity,
                                   const uikit::RestorationHandler&) {
  // Other activity types, or a web activity without a page address, deliver nothing but still
  // answer yes.
  if (userActivity && userActivity->activityType() == uikit::NSUserActivityTypeBrowsingWeb &&
      userActivity->webpageURL())
    deliverToScript(
        {{"event", "url"}, {"url", userActivity->webpageURL()->absoluteString()}, {"via", "continueUserActivity"}});
  return true;
}

}  // namespace platform::runtime
