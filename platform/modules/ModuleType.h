#pragma once
// A module type in the form the framework creates modules from: the type, its name, and its
// construction with a module context. Module providers list these.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/modules/Module.h"
#include "platform/modules/TypeName.h"

namespace platform::modules {

class ModuleType {
 public:
  using Create = std::function<std::shared_ptr<Module>(const std::shared_ptr<ModuleContext>&)>;

  template <class M>
  static ModuleType of() {
    static_assert(std::is_base_of_v<Module, M>, "a module type derives from Module");
    return ModuleType(typeid(M), typeName<M>(),
                      [](const std::shared_ptr<ModuleContext>& context) -> std::shared_ptr<Module> {
                        return std::make_shared<M>(context);
                      });
  }

  std::type_index type() const { return type_; }
  const std::string& name() const { return name_; }
  std::shared_ptr<Module> create(const std::shared_ptr<ModuleContext>& context) const { return create_(context); }

  bool operator==(const ModuleType& other) const { return type_ == other.type_; }

 private:
  ModuleType(std::type_index type, std::string name, Create create)
      : type_(type), name_(std::move(name)), create_(std::move(create)) {}

  std::type_index type_;
  std::string name_;
  Create create_;
};

}  // namespace platform::modules
