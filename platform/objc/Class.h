#pragma once
// A runtime class: its runtime name, its superclass and how to create an instance with no
// arguments.
#include <functional>
#include <memory>
#include <string>

#include "platform/objc/Object.h"

namespace platform::objc {

class Class {
 public:
  using Factory = std::function<std::shared_ptr<Object>()>;

  // A class without a factory cannot be instantiated (an abstract base).
  Class(std::string name, const Class* superclass, Factory factory = nullptr)
      : name_(std::move(name)), superclass_(superclass), factory_(std::move(factory)) {}
  Class(const Class&) = delete;
  Class& operator=(const Class&) = delete;

  const std::string& name() const { return name_; }
  const Class* superclass() const { return superclass_; }
  // Whether this class is `other` or derives from it.
  bool isSubclassOf(const Class& other) const;
  // A new instance, or nullptr for a class without a factory.
  std::shared_ptr<Object> createInstance() const { return factory_ ? factory_() : nullptr; }

 private:
  std::string name_;
  const Class* superclass_;
  Factory factory_;
};

// The factory of a default-constructible class.
template <class T>
Class::Factory factoryOf() {
  return [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
}

}  // namespace platform::objc
