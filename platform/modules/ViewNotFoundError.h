#pragma once
// No view of the asked type is registered under the tag (or the module context is gone).
#include <string>
#include <typeindex>

#include "platform/modules/CodedError.h"
#include "platform/modules/TypeName.h"
#include "platform/modules/ViewTag.h"

namespace platform::modules {

class ViewNotFoundError : public CodedError {
 public:
  ViewNotFoundError(ViewTag tag, std::type_index viewType, const std::string& viewTypeName,
                    std::source_location where = std::source_location::current());

  template <class V>
  static ViewNotFoundError of(ViewTag tag, std::source_location where = std::source_location::current()) {
    return ViewNotFoundError(tag, typeid(V), typeName<V>(), where);
  }

  ViewTag tag() const { return tag_; }
  std::type_index viewType() const { return viewType_; }
  const std::string& viewTypeName() const { return viewTypeName_; }

 private:
  ViewTag tag_;
  std::type_index viewType_;
  std::string viewTypeName_;
};

}  // namespace platform::modules
