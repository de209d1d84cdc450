/*
 * Builds a module context holding the entitlements that a newly looked-up module provider reports.
 */
#include "platform/modules/EntitledModuleContext.h"

#include "platform/modules/ModulesProvider.h"

namespace platform::modules {

std::shared_ptr<EntitledModuleContext> EntitledModuleContext::create() {
  return std::make_shared<EntitledModuleContext>(ModulesProvider::lookUp()->codeSigningEntitlements());
}

}  // namespace platform::modules
