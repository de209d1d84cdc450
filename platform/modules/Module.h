#pragma once
// The module base: constructed with the module context, which it keeps weakly, so that a module
// never extends the context's life. A module answers `definition` with what it offers the script.
#include <memory>

#include "platform/modules/ModuleDefinition.h"

namespace platform::modules {

class ModuleContext;

class Module : public std::enable_shared_from_this<Module> {
 public:
  explicit Module(const std::shared_ptr<ModuleContext>& appContext) : appContext_(appContext) {}
  virtual ~Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Called by the framework once the module is shared; may capture shared_from_this().
  virtual ModuleDefinition definition() = 0;

  // None once the framework has let the context go.
  std::shared_ptr<ModuleContext> appContext() const { return appContext_.lock(); }

 private:
  std::weak_ptr<ModuleContext> appContext_;
};

}  // namespace platform::modules
