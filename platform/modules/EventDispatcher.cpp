/*
 * Holds one script listener behind a mutex. A send copies it under the lock and calls the copy
 * unlocked, so a listener may replace itself while running.
 */
#include "platform/modules/EventDispatcher.h"

namespace platform::modules {

void EventDispatcher::operator()(const EventPayload& payload) const {
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (listener) listener(payload);
}

void EventDispatcher::setListener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

bool EventDispatcher::hasListener() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(listener_);
}

}  // namespace platform::modules
