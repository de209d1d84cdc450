#pragma once
// The application's factory delegate: tells the runtime where the script bundle lies.
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/runtime/Bridge.h"
#include "platform/runtime/FactoryDelegate.h"

namespace quillora {

class ReactNativeDelegate : public platform::runtime::FactoryDelegate {
 public:
  // The main bundle's resource "main.jsbundle"; none when it is missing.
  std::optional<platform::foundation::URL> bundleURL() override;
  // The bridge's own location; otherwise whatever bundleURL answers (a subclass's included).
  std::optional<platform::foundation::URL> sourceURLForBridge(const platform::runtime::Bridge& bridge) override;
};

}  // namespace quillora
