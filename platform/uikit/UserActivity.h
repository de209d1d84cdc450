/*
 * Holds a handed-off activity's type string and an optional web page URL, both fixed at
 * construction and read back through const accessors.
 */
#pragma once
// A user activity handed off to the application.
#include <optional>
#include <string>

#include "platform/foundation/URL.h"

namespace platform::uikit {

// The constant's value is its own name, spelled out.
inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

class UserActivity {
 public:
  explicit UserActivity(std::string activityType, std::optional<foundation::URL> webpageURL = std::nullopt)
      : activityType_(std::move(activityType)), webpageURL_(std::move(webpageURL)) {}

  const std::string& activityType() const { return activityType_; }
  const std::optional<foundation::URL>& webpageURL() const { return webpageURL_; }

 private:
  std::string activityType_;
  std::optional<foundation::URL> webpageURL_;
};

}  // namespace platform::uikit
