/*
 * Notification names for three lifecycle changes; each value is the same text as its constant's
 * name.
 */
#pragma once
// The application's lifecycle notification names.

namespace platform::uikit {

inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";

}  // namespace platform::uikit
