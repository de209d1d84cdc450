#pragma once
// A type derived from a framework base, in the form the framework instantiates it: the type, its
// name and its construction with no arguments. Module providers list these.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/modules/TypeName.h"

namespace platform::modules {

template <class Base>
class SubclassType {
 public:
  template <class T>
  static SubclassType of() {
    static_assert(std::is_base_of_v<Base, T>, "the type derives from the framework's base");
    return SubclassType(typeid(T), typeName<T>(),
                        []() -> std::shared_ptr<Base> { return std::make_shared<T>(); });
  }

  std::type_index type() const { return type_; }
  const std::string& name() const { return name_; }
  std::shared_ptr<Base> create() const { return create_(); }

  bool operator==(const SubclassType& other) const { return type_ == other.type_; }

 private:
  SubclassType(std::type_index type, std::string name, std::function<std::shared_ptr<Base>()> create)
      : type_(type), name_(std::move(name)), create_(std::move(create)) {}

  std::type_index type_;
  std::string name_;
  std::function<std::shared_ptr<Base>()> create_;
};

}  // namespace platform::modules
