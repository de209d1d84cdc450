#pragma once
// The script's side of the framework: what a script does with native modules, as calls that the
// runtime host (and tests acting as the script) make. It holds the module context.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/modules/AsyncResult.h"
#include "platform/modules/EventDispatcher.h"
#include "platform/modules/ModuleContext.h"
#include "platform/modules/PropertyError.h"
#include "platform/modules/ViewTag.h"

namespace platform::modules {

class ScriptBridge {
 public:
  explicit ScriptBridge(std::shared_ptr<ModuleContext> context);

  const std::shared_ptr<ModuleContext>& context() const { return context_; }

  // Constructs a view of the module's view definition with the context (on the main thread,
  // waiting for it from any other), connects its declared events and registers it under a new
  // tag. Throws CodedError for a module without a view.
  ViewTag placeView(const std::string& moduleName);

  // Records the changed values (a JSON object; null means absent) and, when at least one declared
  // property is among them, runs one property pass: every declared property goes to its setter,
  // in name order, with the latest value the script set for it; one never set goes as absent,
  // and a required one that has no value yet is skipped. A value that does not convert is not
  // passed and comes back in the answer. Setters run on the calling thread.
  std::vector<PropertyError> setProperties(ViewTag tag, const nlohmann::json& changes);

  // Installs the script's listener for a declared event; false when the event is not declared or
  // the view has no dispatcher of that name.
  bool addListener(ViewTag tag, const std::string& eventName, EventDispatcher::Listener listener);

  // Calls an asynchronous function with a JSON array of arguments; the body runs on the shared
  // serial queue, in call order. The future settles when it returns or throws.
  std::future<AsyncResult> callAsync(const std::string& moduleName, const std::string& functionName,
                                     nlohmann::json arguments);

  // The script lets go of the view: it leaves the registry, and the framework's reference goes,
  // here on the calling thread unless queued work still holds the view.
  void releaseView(ViewTag tag);

 private:
  std::shared_ptr<RegisteredView> entry(ViewTag tag) const;

  std::shared_ptr<ModuleContext> context_;
};

}  // namespace platform::modules
