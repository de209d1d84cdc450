/*
 * Overrides the factory's two root-view queries to ask each handler in registry order; the first
 * that answers wins, and the base factory answers when none does.
 */
#include "platform/runtime/ModulesRuntimeFactory.h"

#include "platform/modules/RootViewHandlerRegistry.h"

namespace platform::runtime {

// Copies the registry's handlers now, so handlers registered later are never asked.
ModulesRuntimeFactory::ModulesRuntimeFactory(const std::shared_ptr<FactoryDelegate>& delegate)
    : RuntimeFactory(delegate), handlers_(modules::RootViewHandlerRegistry::shared().handlers()) {}

std::optional<foundation::URL> ModulesRuntimeFactory::bundleURL() const {
  for (const auto& handler : handlers_)
    if (auto url = handler->bundleURL()) return url;
  return RuntimeFactory::bundleURL();
}

std::shared_ptr<uikit::ViewController> ModulesRuntimeFactory::createRootViewController() const {
  for (const auto& handler : handlers_)
    if (auto controller = handler->createRootViewController()) return controller;
  return RuntimeFactory::createRootViewController();
}

}  // namespace platform::runtime
