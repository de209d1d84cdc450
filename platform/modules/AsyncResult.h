#pragma once
// How the script's call of an asynchronous function settles.
#include <string>

namespace platform::modules {

struct AsyncResult {
  bool resolved = false;  // resolved with no value, or rejected with code and message
  std::string code;
  std::string message;

  static AsyncResult resolve() { return AsyncResult{true, {}, {}}; }
  static AsyncResult reject(std::string code, std::string message) {
    return AsyncResult{false, std::move(code), std::move(message)};
  }
};

}  // namespace platform::modules
