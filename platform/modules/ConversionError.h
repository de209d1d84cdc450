#pragma once
// A script value that cannot be converted to the declared native type.
#include <string>

#include "platform/modules/CodedError.h"

namespace platform::modules {

class ConversionError : public CodedError {
 public:
  explicit ConversionError(const std::string& message,
                           std::source_location where = std::source_location::current())
      : CodedError("ERR_CONVERSION", message, where) {}
};

}  // namespace platform::modules
