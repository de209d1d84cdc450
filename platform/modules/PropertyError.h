#pragma once
// A property value the framework could not pass to its setter, reported back to the script.
#include <string>

namespace platform::modules {

struct PropertyError {
  std::string property;
  std::string code;
  std::string message;
};

}  // namespace platform::modules
