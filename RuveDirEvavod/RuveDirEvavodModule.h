#pragma once
// The stream player module's contract with the script: the name "RuveDirEvavod", the player view
// with its six properties and three events, and the function "retry".
#include <memory>

#include "platform/modules/Module.h"
#include "platform/modules/ModuleContext.h"

namespace ruvedirevavod {

class RuveDirEvavodModule final : public platform::modules::Module {
 public:
  // Only the base's construction: the context is kept weakly there.
  using Module::Module;

  // Built anew at each call; the module keeps none of it.
  platform::modules::ModuleDefinition definition() override;
};

}  // namespace ruvedirevavod
