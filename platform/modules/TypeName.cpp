/*
 * Turns a std::type_info into the bare type name the framework uses by default: it demangles the
 * compiler's name with the C++ ABI and then drops the namespace prefix, keeping any namespaces
 * inside template arguments.
 */
#include "platform/modules/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform::modules {

std::string unqualifiedTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so the unique_ptr releases it with std::free.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // If demangling fails, the mangled name from type.name() is used as it stands.
  const std::string full = status == 0 && demangled ? demangled.get() : type.name();
  // Drop the namespaces: the last "::" outside template arguments.
  int depth = 0;
  std::size_t start = 0;
  // Only a "::" at template depth 0 moves the cut, so "ns::Outer<ns::Inner>" sets start to 4 and
  // yields "Outer<ns::Inner>".
  for (std::size_t i = 0; i + 1 < full.size(); ++i) {
    if (full[i] == '<') ++depth;
    if (full[i] == '>') --depth;
    if (depth == 0 && full[i] == ':' && full[i + 1] == ':') start = i + 2;
  }
  return full.substr(start);
}

}  // namespace platform::modules
