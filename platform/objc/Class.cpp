#include "platform/objc/Class.h"

namespace platform::objc {

// Walks up the superclass pointers by identity, so a class counts as a subclass of itself; two
// distinct Class objects with the same name never match.
bool Class::isSubclassOf(const Class& other) const {
  for (const Class* c = this; c; c = c->superclass_)
    if (c == &other) return true;
  return false;
}

}  // namespace platform::objc
