#pragma once
// The base of root-view handlers: hooks that the runtime factory offers its root-view questions
// to before its delegate. The defaults answer none.
#include <memory>
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/uikit/ViewController.h"

namespace platform::modules {

class RootViewHandler {
 public:
  virtual ~RootViewHandler() = default;

  virtual std::shared_ptr<uikit::ViewController> createRootViewController() { return nullptr; }
  virtual std::optional<foundation::URL> bundleURL() { return std::nullopt; }
};

}  // namespace platform::modules
