#pragma once
// A player's delegate, held weakly, and the delivery of its notifications from any thread.
#include <memory>
#include <mutex>

#include "platform/vlc/MediaPlayerDelegate.h"

namespace platform::vlc {

class DelegateSlot {
 public:
  explicit DelegateSlot(const void* sender) : sender_(sender) {}

  // Waits for a notification in flight, so that none reaches a cleared delegate afterwards.
  void set(const std::weak_ptr<MediaPlayerDelegate>& delegate);
  std::shared_ptr<MediaPlayerDelegate> get() const;

  // Any thread; answers whether a delegate received it. The delegate must not call back into
  // the player or wait for the main thread. The reference taken for the call is released on
  // the main queue, so a player thread never destroys the delegate.
  bool notifyTimeChanged();

 private:
  const void* sender_;
  mutable std::mutex mutex_;
  std::weak_ptr<MediaPlayerDelegate> delegate_;
};

}  // namespace platform::vlc
