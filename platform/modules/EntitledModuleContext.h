#pragma once
// A module context as the framework creates it for a runtime instance: it keeps the
// code-signing entitlements that the module provider answered at its creation.
#include <memory>

#include "platform/modules/Entitlements.h"
#include "platform/modules/ModuleContext.h"

namespace platform::modules {

class EntitledModuleContext : public ModuleContext {
 public:
  // Asks a freshly looked-up module provider for the entitlements.
  static std::shared_ptr<EntitledModuleContext> create();
  explicit EntitledModuleContext(Entitlements entitlements) : entitlements_(std::move(entitlements)) {}

  const Entitlements& entitlements() const { return entitlements_; }

 private:
  const Entitlements entitlements_;
};

}  // namespace platform::modules
