#pragma once
// The module context: registries of modules by name and of placed views by tag. Modules and
// views keep it weakly; whoever runs the script (a ScriptBridge) holds it.
#include <memory>

#include "platform/modules/ModuleRegistry.h"
#include "platform/modules/ModuleType.h"
#include "platform/modules/NativeView.h"
#include "platform/modules/ViewRegistry.h"
#include "platform/modules/ViewTag.h"

namespace platform::modules {

class ModuleContext : public std::enable_shared_from_this<ModuleContext> {
 public:
  ModuleContext() = default;
  virtual ~ModuleContext() = default;
  ModuleContext(const ModuleContext&) = delete;
  ModuleContext& operator=(const ModuleContext&) = delete;

  // Creates the module with this context, reads its definition once and registers it under the
  // definition's name (the type's name when the definition gives none). The context must be shared.
  std::shared_ptr<Module> registerModule(const ModuleType& type);

  ModuleRegistry& modules() { return modules_; }
  const ModuleRegistry& modules() const { return modules_; }
  ViewRegistry& views() { return views_; }
  const ViewRegistry& views() const { return views_; }

  // The view registered under the tag when it is a V; none otherwise. Any thread.
  template <class V>
  std::shared_ptr<V> findView(ViewTag tag) const {
    return std::dynamic_pointer_cast<V>(views_.view(tag));
  }

 private:
  // Views go before modules when the context goes.
  ModuleRegistry modules_;
  ViewRegistry views_;
};

}  // namespace platform::modules
