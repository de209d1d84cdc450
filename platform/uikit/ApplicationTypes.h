#pragma once
// Values that UIKit passes to the application delegate: launch options, URL-open options, the
// restoration handler of a continued activity, interface orientations.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::uikit {

// Launch-option keys to values; a URL value is its absolute string.
using LaunchOptions = std::map<std::string, nlohmann::json>;
// URL-open option keys to values.
using OpenURLOptions = std::map<std::string, nlohmann::json>;

inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";

// An object that a continued activity may restore.
class UserActivityRestoring {
 public:
  virtual ~UserActivityRestoring() = default;
};
using RestorableObjects = std::vector<std::shared_ptr<UserActivityRestoring>>;
// Called with the objects to restore, or with none.
using RestorationHandler = std::function<void(const std::optional<RestorableObjects>&)>;

using InterfaceOrientationMask = unsigned;
namespace orientation {
inline constexpr InterfaceOrientationMask Portrait = 1u << 1;
inline constexpr InterfaceOrientationMask PortraitUpsideDown = 1u << 2;
inline constexpr InterfaceOrientationMask LandscapeRight = 1u << 3;
inline constexpr InterfaceOrientationMask LandscapeLeft = 1u << 4;
inline constexpr InterfaceOrientationMask AllButUpsideDown = Portrait | LandscapeLeft | LandscapeRight;
}  // namespace orientation

}  // namespace platform::uikit
