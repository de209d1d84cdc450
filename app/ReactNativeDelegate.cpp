/*
 * Tells the runtime where to load the script bundle from. The bridge's own location comes first,
 * and otherwise the main bundle's main.jsbundle.
 */
#include "app/ReactNativeDelegate.h"

#include "platform/foundation/Bundle.h"

namespace quillora {

std::optional<platform::foundation::URL> ReactNativeDelegate::bundleURL() {
  return platform::foundation::Bundle::mainBundle().urlForResource("main", "jsbundle");
}

std::optional<platform::foundation::URL> ReactNativeDelegate::sourceURLForBridge(
    const platform::runtime::Bridge& bridge) {
  // When the bridge has no location of its own, control falls through to bundleURL.
  if (const auto& own = bridge.bundleURL()) return own;
  return this->bundleURL();  // virtual: a subclass's override answers
}

}  // namespace quillora
