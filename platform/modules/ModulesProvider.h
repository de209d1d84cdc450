#pragma once
// The module provider base: the framework asks an application's provider which native modules,
// application-delegate subscribers and root-view handlers to install, and which application
// groups the application may use. The base answers nothing. Providers keep no state.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modules/AppDelegateSubscriber.h"
#include "platform/modules/Entitlements.h"
#include "platform/modules/ModuleType.h"
#include "platform/modules/RootViewHandlerEntry.h"
#include "platform/modules/SubclassType.h"
#include "platform/objc/Class.h"
#include "platform/objc/Object.h"

namespace platform::modules {

using AppDelegateSubscriberType = SubclassType<AppDelegateSubscriber>;

class ModulesProvider : public objc::Object {
 public:
  // The runtime name under which an application registers its provider.
  static constexpr std::string_view providerClassName = "ExpoModulesProvider";

  static const objc::Class& objcClass();  // "ModulesProvider"

  virtual std::vector<ModuleType> nativeModuleClasses() const { return {}; }
  virtual std::vector<AppDelegateSubscriberType> appDelegateSubscriberClasses() const { return {}; }
  virtual std::vector<RootViewHandlerEntry> rootViewHandlerEntries() const { return {}; }
  virtual Entitlements codeSigningEntitlements() const { return {}; }

  // A new provider of the class registered as "<main bundle's name>.<className>", else as
  // "<className>"; only a subclass of this base counts. The base itself when there is none.
  static std::shared_ptr<ModulesProvider> lookUp(std::string_view className = providerClassName);

  // The load-time registration: the framework's own subscriber, then the provider's subscribers
  // in list order, then its root-view handlers by package priority (highest first, ties in list
  // order). Runs once while the executable loads, before the process entry.
  static void registerAppDelegateSubscribersAndRootViewHandlers(std::string_view className = providerClassName);

  // The fixed priority of a root-view handler's package; 0 for a package without one.
  static int rootViewHandlerPriority(const std::string& packageName);
};

}  // namespace platform::modules
