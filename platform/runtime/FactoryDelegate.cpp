/*
 * Default answers of the factory delegate: the two bundle queries throw, and the root view
 * controller is a plain one.
 */
#include "platform/runtime/FactoryDelegate.h"

namespace platform::runtime {

std::optional<foundation::URL> FactoryDelegate::bundleURL() {
  // RuntimeFactory::bundleURL calls this, so a delegate without an override makes root-view
  // creation throw.
  throw SubclassResponsibility("bundleURL must be implemented by a subclass of the factory delegate");
}

std::optional<foundation::URL> FactoryDelegate::sourceURLForBridge(const Bridge&) {
  throw SubclassResponsibility("sourceURLForBridge must be implemented by a subclass of the factory delegate");
}

std::shared_ptr<uikit::ViewController> FactoryDelegate::createRootViewController() {
  return std::make_shared<uikit::ViewController>();
}

}  // namespace platform::runtime
