#pragma once
// The runtime's central object in its older (bridge) mode; it may carry a bundle location.
#include <optional>

#include "platform/foundation/URL.h"

namespace platform::runtime {

class Bridge {
 public:
  explicit Bridge(std::optional<foundation::URL> bundleURL = std::nullopt) : bundleURL_(std::move(bundleURL)) {}
  const std::optional<foundation::URL>& bundleURL() const { return bundleURL_; }

 private:
  std::optional<foundation::URL> bundleURL_;
};

}  // namespace platform::runtime
