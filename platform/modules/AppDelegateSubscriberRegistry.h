#pragma once
// The registered application-delegate subscribers, in registration order. Filled while the
// executable loads (ModulesProvider); read by the base application delegate on the main thread.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/modules/AppDelegateSubscriber.h"

namespace platform::modules {

class AppDelegateSubscriberRegistry {
 public:
  static AppDelegateSubscriberRegistry& shared();

  void add(std::shared_ptr<AppDelegateSubscriber> subscriber);
  std::vector<std::shared_ptr<AppDelegateSubscriber>> subscribers() const;  // a copy
  // Tests replace the whole list.
  void setSubscribers(std::vector<std::shared_ptr<AppDelegateSubscriber>> subscribers);

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<AppDelegateSubscriber>> subscribers_;
};

}  // namespace platform::modules
