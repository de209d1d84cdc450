#pragma once
// The object runtime's class table: classes are registered under their runtime names while the
// executable loads, and looked up and instantiated by name.
#include <string>
#include <string_view>

#include "platform/objc/Class.h"

namespace platform::objc {

// Registers the class under its name; a later registration under the same name replaces it.
void registerClass(const Class& cls);
// The class registered under `name`, or nullptr.
const Class* lookUpClass(std::string_view name);
// The class's runtime name.
std::string NSStringFromClass(const Class& cls);
// The runtime name of a class defined in a code module: "Module.Class".
std::string qualifiedClassName(std::string_view codeModule, std::string_view className);

// Registers a class at load time, before any load hook (see QUILLORA_LOAD_HOOK_PRIORITY).
struct ClassRegistration {
  explicit ClassRegistration(const Class& cls) { registerClass(cls); }
};

}  // namespace platform::objc

// Load-time ordering, as an object runtime gives it: every class is registered before the first
// load hook runs. Both come before ordinary static initialisers.
#define QUILLORA_CLASS_LOAD_PRIORITY 1000
#define QUILLORA_LOAD_HOOK_PRIORITY 2000

#define QUILLORA_OBJC_CONCAT2(a, b) a##b
#define QUILLORA_OBJC_CONCAT(a, b) QUILLORA_OBJC_CONCAT2(a, b)
// Registers `Type::objcClass()` with the runtime while the executable loads.
#define QUILLORA_REGISTER_CLASS(Type)                                              \
  static const ::platform::objc::ClassRegistration QUILLORA_OBJC_CONCAT(           \
      quilloraClassRegistration_, __LINE__)                                        \
      __attribute__((init_priority(QUILLORA_CLASS_LOAD_PRIORITY)))(Type::objcClass())
