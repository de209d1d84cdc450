/*
 * A module's definition is built by chained calls, each setter storing its part and returning the
 * definition. The framework then reads back the name, the shared view definition and the
 * asynchronous functions, which it looks up by name.
 */
#pragma once
// What a module tells the framework: its name, its view (if any) and its asynchronous functions.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/modules/AsyncFunctionDefinition.h"
#include "platform/modules/ViewDefinition.h"

namespace platform::modules {

class ModuleDefinition {
 public:
  ModuleDefinition& name(std::string moduleName) {
    name_ = std::move(moduleName);
    return *this;
  }
  ModuleDefinition& view(ViewDefinition definition) {
    // Held as a shared const pointer so that each view placed from this definition can share it.
    view_ = std::make_shared<const ViewDefinition>(std::move(definition));
    return *this;
  }
  template <class F>
  ModuleDefinition& asyncFunction(std::string functionName, F body) {
    asyncFunctions_.push_back(AsyncFunctionDefinition::make(std::move(functionName), std::move(body)));
    return *this;
  }

  const std::string& name() const { return name_; }
  const std::shared_ptr<const ViewDefinition>& view() const { return view_; }
  const std::vector<AsyncFunctionDefinition>& asyncFunctions() const { return asyncFunctions_; }
  // Searches in order, so with duplicate names the first one added wins. The pointer refers into
  // the vector, so a later asyncFunction call can invalidate it.
  const AsyncFunctionDefinition* findAsyncFunction(const std::string& functionName) const {
    for (const auto& f : asyncFunctions_)
      if (f.name() == functionName) return &f;
    return nullptr;
  }

 private:
  std::string name_;
  std::shared_ptr<const ViewDefinition> view_;
  std::vector<AsyncFunctionDefinition> asyncFunctions_;
};

}  // namespace platform::modules
