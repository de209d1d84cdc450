#pragma once
#include "platform/foundation/NotificationCenter.h"

namespace platform::vlc {

// Receives a player's notifications; every one is optional. Called on the player's own thread,
// so an answer must neither call into the player nor wait for the main thread.
class MediaPlayerDelegate {
 public:
  virtual ~MediaPlayerDelegate() = default;
  virtual void mediaPlayerTimeChanged(const foundation::Notification& notification) {}
};

inline constexpr const char* MediaPlayerTimeChangedNotification = "VLCMediaPlayerTimeChanged";

}  // namespace platform::vlc
