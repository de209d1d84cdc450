/*
 * Keeps name-keyed observer blocks in one locked list and runs them on the main queue. addObserver
 * hands back the Registration itself as its Token, so removeObserver finds it by pointer identity.
 * post takes a snapshot of the matching registrations under the lock and calls them with the lock
 * released.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

#include "platform/dispatch/MainQueue.h"

namespace platform::foundation {

// Deriving from Token lets the shared pointer handed out double as the key that removeObserver
// compares.
struct NotificationCenter::Registration : NotificationCenter::Token {
  std::string name;
  Block block;
};

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

std::shared_ptr<NotificationCenter::Token> NotificationCenter::addObserver(const std::string& name,
                                                                           Block block) {
  auto reg = std::make_shared<Registration>();
  reg->name = name;
  reg->block = std::move(block);
  std::lock_guard lock(mutex_);
  registrations_.push_back(reg);
  return reg;
}

void NotificationCenter::removeObserver(const std::shared_ptr<Token>& token) {
  std::lock_guard lock(mutex_);
  // Removing a token that is already gone, or was never added, leaves the list unchanged.
  registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                      [&](const auto& r) { return r.get() == token.get(); }),
                       registrations_.end());
}

void NotificationCenter::post(const std::string& name, const void* object) {
  // Capturing by reference holds because the post waits until this block has run.
  dispatch::mainQueue().sync([&] {
    std::vector<std::shared_ptr<Registration>> targets;
    {
      std::lock_guard lock(mutex_);
      for (const auto& r : registrations_)
        if (r->name == name) targets.push_back(r);
    }
    const Notification note{name, object};
    // Blocks run without mutex_ held, so a block may add or remove observers. One added during
    // this post is not in targets and first runs on the next post.
    for (const auto& r : targets) {
      // An observer removed by an earlier block of this post is not called.
      bool stillRegistered;
      {
        std::lock_guard lock(mutex_);
        stillRegistered = std::find(registrations_.begin(), registrations_.end(), r) !=
                          registrations_.end();
      }
      if (stillRegistered) r->block(note);
    }
  });
}

std::size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return registrations_.size();
}

}  // namespace platform::foundation
