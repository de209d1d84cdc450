#pragma once
// One typed view property: its name, the native type script values are converted to, and the
// setter that receives the view and the converted value.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/modules/NativeView.h"

namespace platform::modules {

class PropertyDefinition {
 public:
  // Converts the value (nullptr: never set, passed as absent) and calls the setter with it;
  // throws ConversionError, without calling the setter, when the value does not fit.
  using Apply = std::function<void(const std::shared_ptr<NativeView>& view, const nlohmann::json* value)>;

  PropertyDefinition(std::string name, std::string typeName, bool isOptional, Apply apply)
      : name_(std::move(name)), typeName_(std::move(typeName)), isOptional_(isOptional), apply_(std::move(apply)) {}

  const std::string& name() const { return name_; }
  const std::string& typeName() const { return typeName_; }
  // An optional type takes "absent"; a required one has no value to pass until the script sets one.
  bool isOptional() const { return isOptional_; }
  void apply(const std::shared_ptr<NativeView>& view, const nlohmann::json* value) const { apply_(view, value); }

 private:
  std::string name_;
  std::string typeName_;
  bool isOptional_;
  Apply apply_;
};

}  // namespace platform::modules
