#pragma once
// Sends a view's event, with a key-value payload, to the script's listener.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::modules {

using EventPayload = nlohmann::json;  // an object: text keys to values

class EventDispatcher {
 public:
  using Listener = std::function<void(const EventPayload&)>;

  EventDispatcher() = default;  // no custom event name: matched by its field's name
  explicit EventDispatcher(std::string customEventName) : customEventName_(std::move(customEventName)) {}

  const std::optional<std::string>& customEventName() const { return customEventName_; }

  // Sends the payload; without a listener the send is lost.
  void operator()(const EventPayload& payload) const;

  // The framework installs (or clears) the script's listener.
  void setListener(Listener listener);
  bool hasListener() const;

 private:
  std::optional<std::string> customEventName_;
  mutable std::mutex mutex_;
  Listener listener_;
};

}  // namespace platform::modules
