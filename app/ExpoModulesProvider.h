#pragma once
// The application's module provider: which native modules, application-delegate subscribers and
// root-view handlers the framework installs, and the application's groups. Registered under the
// bare runtime name "ExpoModulesProvider". Stateless; every answer is built anew.
#include <vector>

#include "platform/modules/ModulesProvider.h"

namespace quillora {

class ExpoModulesProvider : public platform::modules::ModulesProvider {
 public:
  static const platform::objc::Class& objcClass();

  std::vector<platform::modules::ModuleType> nativeModuleClasses() const override;
  std::vector<platform::modules::AppDelegateSubscriberType> appDelegateSubscriberClasses() const override;
  std::vector<platform::modules::RootViewHandlerEntry> rootViewHandlerEntries() const override;
  platform::modules::Entitlements codeSigningEntitlements() const override;
};

}  // namespace quillora
