#pragma once
// An error the framework hands to the script as a code and a message. The place where it was
// raised enters only the diagnostic description, which stays on the native side.
#include <source_location>
#include <stdexcept>
#include <string>

namespace platform::modules {

class CodedError : public std::runtime_error {
 public:
  CodedError(std::string code, const std::string& message,
             std::source_location where = std::source_location::current())
      : std::runtime_error(message), code_(std::move(code)), where_(where) {}

  const std::string& code() const { return code_; }
  std::string message() const { return what(); }
  const std::source_location& where() const { return where_; }
  std::string diagnosticDescription() const {
    return code_ + ": " + what() + " (raised at " + where_.file_name() + ":" +
           std::to_string(where_.line()) + ")";
  }

 private:
  std::string code_;
  std::source_location where_;
};

}  // namespace platform::modules
