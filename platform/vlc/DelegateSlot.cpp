#include "platform/vlc/DelegateSlot.h"

#include "platform/dispatch/MainQueue.h"

namespace platform::vlc {

void DelegateSlot::set(const std::weak_ptr<MediaPlayerDelegate>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

std::shared_ptr<MediaPlayerDelegate> DelegateSlot::get() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

bool DelegateSlot::notifyTimeChanged() {
  // Taken before the delegate: should this call end up with its last reference, the main
  // queue's last turn waits for it to be handed over rather than leave it to exit.
  dispatch::MainQueue::Handoff handoff;
  if (!dispatch::isMainThread()) handoff = dispatch::mainQueue().expectHandoff();
  std::shared_ptr<MediaPlayerDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_.lock();
    if (!delegate) return false;
    delegate->mediaPlayerTimeChanged(
        foundation::Notification{MediaPlayerTimeChangedNotification, sender_});
  }
  // The delegate may be a view whose owners let go meanwhile: its teardown must run on the
  // main thread, never here (it would wait for the main thread while that waits for us).
  if (!dispatch::isMainThread()) dispatch::mainQueue().async([held = std::move(delegate), handoff] {});
  return true;
}

}  // namespace platform::vlc
