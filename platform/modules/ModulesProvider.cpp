/*
 * Finds the application's module provider by runtime class name and, at load time, fills the
 * shared subscriber and root-view handler registries from it. When no matching class exists,
 * lookUp falls back to a base provider that lists nothing. Registration adds the framework's own
 * subscriber first. Root-view handlers are sorted by a fixed package-priority table before they
 * are added.
 */
#include "platform/modules/ModulesProvider.h"

#include <algorithm>
#include <map>

#include "platform/foundation/Bundle.h"
#include "platform/modules/AppDelegateSubscriberRegistry.h"
#include "platform/modules/ModulesAppDelegateSubscriber.h"
#include "platform/modules/RootViewHandlerRegistry.h"
#include "platform/objc/Runtime.h"

namespace platform::modules {

const objc::Class& ModulesProvider::objcClass() {
  static const objc::Class cls("ModulesProvider", nullptr, objc::factoryOf<ModulesProvider>());
  return cls;
}
QUILLORA_REGISTER_CLASS(ModulesProvider);

std::shared_ptr<ModulesProvider> ModulesProvider::lookUp(std::string_view className) {
  const std::string qualified =
      objc::qualifiedClassName(foundation::Bundle::mainBundle().bundleName(), className);
  // The qualified name is tried first. A class that is missing, is not a subclass, or whose
  // instance does not cast falls through to the bare name, and then to a fresh base provider.
  for (const std::string& name : {qualified, std::string(className)}) {
    const objc::Class* cls = objc::lookUpClass(name);
    if (!cls || !cls->isSubclassOf(objcClass())) continue;
    if (auto provider = std::dynamic_pointer_cast<ModulesProvider>(cls->createInstance())) return provider;
  }
  return std::make_shared<ModulesProvider>();
}

int ModulesProvider::rootViewHandlerPriority(const std::string& packageName) {
  static const std::map<std::string, int> priorities = {
      {"expo-screen-orientation", 10},
  };
  const auto it = priorities.find(packageName);
  return it == priorities.end() ? 0 : it->second;
}

void ModulesProvider::registerAppDelegateSubscribersAndRootViewHandlers(std::string_view className) {
  const auto provider = lookUp(className);

  auto& subscribers = AppDelegateSubscriberRegistry::shared();
  subscribers.add(std::make_shared<ModulesAppDelegateSubscriber>());
  for (const auto& type : provider->appDelegateSubscriberClasses()) subscribers.add(type.create());

  auto entries = provider->rootViewHandlerEntries();
  // stable_sort with > puts the highest priority first and keeps list order among ties. For
  // example, packages with priorities 0, 10, 0 end up as 10, 0, 0, with the two zeros in their
  // original order.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return rootViewHandlerPriority(a.packageName) > rootViewHandlerPriority(b.packageName);
  });
  auto& handlers = RootViewHandlerRegistry::shared();
  for (const auto& entry : entries) handlers.add(entry.handlerType.create());
}

namespace {
// The framework's class-load hook: after every class is registered, before the process entry.
struct LoadHook {
  LoadHook() { ModulesProvider::registerAppDelegateSubscribersAndRootViewHandlers(); }
};
const LoadHook loadHook __attribute__((init_priority(QUILLORA_LOAD_HOOK_PRIORITY)));
}  // namespace

}  // namespace platform::modules
