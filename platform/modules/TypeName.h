#pragma once
// A native type's unqualified name, the name the framework gives views and modules by default.
#include <string>
#include <typeinfo>

namespace platform::modules {

std::string unqualifiedTypeName(const std::type_info& type);

template <class T>
std::string typeName() {
  return unqualifiedTypeName(typeid(T));
}

}  // namespace platform::modules
