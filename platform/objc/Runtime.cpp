/*
 * A process-wide table maps runtime class names to Class objects. Registrations come from
 * load-time initialisers in other translation units, and lookups can come from any thread, so both
 * go through one mutex.
 */
#include "platform/objc/Runtime.h"

#include <map>
#include <mutex>

namespace platform::objc {

namespace {
struct ClassTable {
  std::mutex mutex;
  // std::less<> lets find() take a string_view without building a std::string.
  std::map<std::string, const Class*, std::less<>> classes;
};
ClassTable& table() {
  static ClassTable t;  // built on first use, whichever load-time registration comes first
  return t;
}
}  // namespace

void registerClass(const Class& cls) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  // Only the pointer is stored, so a registered Class must outlive every lookup; a repeated name
  // overwrites the earlier entry.
  t.classes[cls.name()] = &cls;
}

const Class* lookUpClass(std::string_view name) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  const auto it = t.classes.find(name);
  return it == t.classes.end() ? nullptr : it->second;
}

std::string NSStringFromClass(const Class& cls) { return cls.name(); }

// For example, ("App", "Player") gives "App.Player".
std::string qualifiedClassName(std::string_view codeModule, std::string_view className) {
  std::string name(codeModule);
  name += '.';
  name += className;
  return name;
}

}  // namespace platform::objc
