/*
 * Builds the view-not-found error with a fixed code and a message made from the view's type name
 * and its tag.
 */
#include "platform/modules/ViewNotFoundError.h"

namespace platform::modules {

// The tag is written in decimal, so tag 7 for "VideoView" reads "Unable to find the 'VideoView'
// view with tag '7'".
ViewNotFoundError::ViewNotFoundError(ViewTag tag, std::type_index viewType, const std::string& viewTypeName,
                                     std::source_location where)
    : CodedError("ERR_VIEW_NOT_FOUND",
                 "Unable to find the '" + viewTypeName + "' view with tag '" + std::to_string(tag) + "'",
                 where),
      tag_(tag),
      viewType_(viewType),
      viewTypeName_(viewTypeName) {}

}  // namespace platform::modules
