#pragma once
// Block observers keyed by notification name, run on the main queue.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::foundation {

struct Notification {
  std::string name;
  const void* object = nullptr;
};

class NotificationCenter {
 public:
  using Block = std::function<void(const Notification&)>;
  // Opaque registration token; the centre keeps the block until the token is removed.
  class Token {
   public:
    virtual ~Token() = default;
  };

  static NotificationCenter& defaultCenter();

  // Observes `name` from any sender (object none); the block runs on the main queue.
  std::shared_ptr<Token> addObserver(const std::string& name, Block block);
  void removeObserver(const std::shared_ptr<Token>& token);
  // Posting on the main thread runs the blocks before returning; from another thread the post
  // waits until the main thread has run them.
  void post(const std::string& name, const void* object = nullptr);

  std::size_t observerCount() const;

 private:
  struct Registration;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace platform::foundation
