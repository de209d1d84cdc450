#pragma once
// The root of every class that the object runtime can create by name.
#include <memory>

namespace platform::objc {

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
};

}  // namespace platform::objc
