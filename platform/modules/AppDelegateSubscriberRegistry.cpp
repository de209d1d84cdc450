/*
 * A mutex-guarded list of subscribers shared by the process. add appends in call order,
 * subscribers hands back a copy that callers can walk while others add, and setSubscribers
 * replaces the whole list.
 */
#include "platform/modules/AppDelegateSubscriberRegistry.h"

namespace platform::modules {

AppDelegateSubscriberRegistry& AppDelegateSubscriberRegistry::shared() {
  static AppDelegateSubscriberRegistry registry;
  return registry;
}

void AppDelegateSubscriberRegistry::add(std::shared_ptr<AppDelegateSubscriber> subscriber) {
  std::lock_guard lock(mutex_);
  subscribers_.push_back(std::move(subscriber));
}

std::vector<std::shared_ptr<AppDelegateSubscriber>> AppDelegateSubscriberRegistry::subscribers() const {
  std::lock_guard lock(mutex_);
  return subscribers_;
}

void AppDelegateSubscriberRegistry::setSubscribers(std::vector<std::shared_ptr<AppDelegateSubscriber>> subscribers) {
  std::lock_guard lock(mutex_);
  subscribers_ = std::move(subscribers);
}

}  // namespace platform::modules
