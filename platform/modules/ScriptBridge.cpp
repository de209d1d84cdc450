#include "platform/modules/ScriptBridge.h"

#include <algorithm>

#include "platform/dispatch/MainQueue.h"
#include "platform/modules/SerialQueue.h"

namespace platform::modules {

ScriptBridge::ScriptBridge(std::shared_ptr<ModuleContext> context) : context_(std::move(context)) {}

std::shared_ptr<RegisteredView> ScriptBridge::entry(ViewTag tag) const {
  auto found = context_->views().find(tag);
  if (!found) throw CodedError("ERR_UNKNOWN_VIEW_TAG", "No view is registered with tag '" + std::to_string(tag) + "'");
  return found;
}

ViewTag ScriptBridge::placeView(const std::string& moduleName) {
  const auto module = context_->modules().find(moduleName);
  if (!module) throw CodedError("ERR_MODULE_NOT_FOUND", "Cannot find native module '" + moduleName + "'");
  const auto& definition = module->definition.view();
  if (!definition) throw CodedError("ERR_VIEW_NOT_DEFINED", "Module '" + moduleName + "' defines no view");

  auto placed = std::make_shared<RegisteredView>();
  placed->definition = definition;
  // Views are UIKit objects: built on the main thread.
  dispatch::mainQueue().sync([&] { placed->view = definition->factory()(context_); });

  // A declared event goes to the dispatcher with that custom name, or else to the unnamed
  // dispatcher held in the field that bears the event's name.
  const auto fields = placed->view->dispatcherFields();
  for (const auto& event : definition->eventNames()) {
    for (const auto& field : fields) {
      if (!field.dispatcher) continue;
      const auto& custom = field.dispatcher->customEventName();
      if (custom ? *custom == event : field.name == event) {
        placed->events.emplace(event, field.dispatcher);
        break;
      }
    }
  }
  return context_->views().add(std::move(placed));
}

std::vector<PropertyError> ScriptBridge::setProperties(ViewTag tag, const nlohmann::json& changes) {
  const auto placed = entry(tag);
  const auto& definition = *placed->definition;
  std::vector<PropertyError> errors;

  std::lock_guard lock(placed->propertiesMutex);
  bool declaredChange = false;
  if (changes.is_object()) {
    for (const auto& [name, value] : changes.items()) {
      if (!definition.property(name)) continue;  // not a property of this view
      placed->properties[name] = value;
      declaredChange = true;
    }
  }
  if (!declaredChange) return errors;

  // The pass order is the framework's own (by name); declaration order carries no meaning here.
  std::vector<const PropertyDefinition*> order;
  for (const auto& property : definition.properties()) order.push_back(&property);
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->name() < b->name(); });

  for (const auto* property : order) {
    const auto latest = placed->properties.find(property->name());
    const nlohmann::json* value = latest == placed->properties.end() ? nullptr : &latest->second;
    if (!value && !property->isOptional()) continue;  // nothing to pass yet
    try {
      property->apply(placed->view, value);
    } catch (const ConversionError& error) {
      errors.push_back({property->name(), error.code(),
                        "Cannot set prop '" + property->name() + "' on view '" + definition.name() + "': " +
                            error.what()});
    }
  }
  return errors;
}

bool ScriptBridge::addListener(ViewTag tag, const std::string& eventName, EventDispatcher::Listener listener) {
  const auto placed = entry(tag);
  const auto it = placed->events.find(eventName);
  if (it == placed->events.end()) return false;
  it->second->setListener(std::move(listener));
  return true;
}

std::future<AsyncResult> ScriptBridge::callAsync(const std::string& moduleName, const std::string& functionName,
                                                 nlohmann::json arguments) {
  auto promise = std::make_shared<std::promise<AsyncResult>>();
  auto result = promise->get_future();
  const auto module = context_->modules().find(moduleName);
  const AsyncFunctionDefinition* function = module ? module->definition.findAsyncFunction(functionName) : nullptr;
  if (!function) {
    promise->set_value(AsyncResult::reject(
        "ERR_FUNCTION_NOT_FOUND", "Cannot find function '" + functionName + "' in module '" + moduleName + "'"));
    return result;
  }
  // The call holds the body (and what it holds, such as its module), not the context. Until it
  // has run, the main queue's last turn waits for what the body may hand it.
  SerialQueue::asyncFunctions().async([invoke = function->invoke(), arguments = std::move(arguments), promise,
                                       handoff = dispatch::mainQueue().expectHandoff()] {
    try {
      invoke(arguments);
      promise->set_value(AsyncResult::resolve());
    } catch (const CodedError& error) {
      promise->set_value(AsyncResult::reject(error.code(), error.message()));
    } catch (const std::exception& error) {
      promise->set_value(AsyncResult::reject("ERR_UNEXPECTED", error.what()));
    }
  });
  return result;
}

void ScriptBridge::releaseView(ViewTag tag) {
  auto released = context_->views().remove(tag);
  released.reset();  // the framework's reference goes here
}

}  // namespace platform::modules
