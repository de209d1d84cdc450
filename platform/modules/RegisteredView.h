#pragma once
// A placed view in the registry: the view (held strongly until the script lets go of it), its
// definition, the dispatchers its declared events were connected to, and the latest value the
// script set for each property.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/modules/EventDispatcher.h"
#include "platform/modules/NativeView.h"
#include "platform/modules/ViewDefinition.h"
#include "platform/modules/ViewTag.h"

namespace platform::modules {

struct RegisteredView {
  ViewTag tag = 0;
  std::shared_ptr<NativeView> view;
  std::shared_ptr<const ViewDefinition> definition;
  std::map<std::string, std::shared_ptr<EventDispatcher>> events;  // declared name -> dispatcher

  std::mutex propertiesMutex;  // guards `properties` and serialises property passes
  std::map<std::string, nlohmann::json> properties;
};

}  // namespace platform::modules
