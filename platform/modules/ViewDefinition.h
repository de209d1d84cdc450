#pragma once
// A module's view: the native view type, how the framework constructs one with the module
// context, its typed properties (in declaration order) and its declared events.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/modules/Converter.h"
#include "platform/modules/FunctionTraits.h"
#include "platform/modules/NativeView.h"
#include "platform/modules/PropertyDefinition.h"
#include "platform/modules/TypeName.h"

namespace platform::modules {

class ModuleContext;

class ViewDefinition {
 public:
  using Factory = std::function<std::shared_ptr<NativeView>(const std::shared_ptr<ModuleContext>&)>;

  // Named after the view type's unqualified name. A type with a static `create(context)` is
  // constructed through it (its own construction); any other with `make_shared<V>(context)`.
  template <class V>
  static ViewDefinition of() {
    static_assert(std::is_base_of_v<NativeView, V>, "a module's view derives from NativeView");
    Factory factory = [](const std::shared_ptr<ModuleContext>& context) -> std::shared_ptr<NativeView> {
      if constexpr (requires { V::create(context); }) {
        return V::create(context);
      } else {
        return std::make_shared<V>(context);
      }
    };
    return ViewDefinition(typeName<V>(), typeid(V), std::move(factory));
  }

  // A typed property. The setter is `(const std::shared_ptr<V>& view, T value)`; T is what the
  // script's value is converted to (std::optional<...> for a property that may be absent).
  template <class F>
  ViewDefinition& prop(std::string name, F setter) {
    using Traits = FunctionTraits<F>;
    static_assert(Traits::arity == 2, "a property setter takes the view and the value");
    using ViewPointer = std::tuple_element_t<0, typename Traits::Arguments>;
    using V = typename ViewPointer::element_type;
    using T = std::tuple_element_t<1, typename Traits::Arguments>;
    if (std::type_index(typeid(V)) != viewType_)
      throw std::logic_error("property '" + name + "' is declared for another view type");
    auto apply = [setter = std::move(setter)](const std::shared_ptr<NativeView>& view, const nlohmann::json* value) {
      static const nlohmann::json absent;
      T converted = Converter<T>::convert(value ? *value : absent);
      setter(std::static_pointer_cast<V>(view), std::move(converted));
    };
    properties_.emplace_back(std::move(name), Converter<T>::typeName(), Converter<T>::isOptional, std::move(apply));
    return *this;
  }

  // The declared events; each is connected to the view's dispatcher field of the same name.
  ViewDefinition& events(std::vector<std::string> names) {
    eventNames_ = std::move(names);
    return *this;
  }

  const std::string& name() const { return name_; }
  std::type_index viewType() const { return viewType_; }
  const Factory& factory() const { return factory_; }
  const std::vector<PropertyDefinition>& properties() const { return properties_; }
  const PropertyDefinition* property(const std::string& name) const;
  const std::vector<std::string>& eventNames() const { return eventNames_; }

 private:
  ViewDefinition(std::string name, std::type_index viewType, Factory factory)
      : name_(std::move(name)), viewType_(viewType), factory_(std::move(factory)) {}

  std::string name_;
  std::type_index viewType_;
  Factory factory_;
  std::vector<PropertyDefinition> properties_;
  std::vector<std::string> eventNames_;
};

}  // namespace platform::modules
