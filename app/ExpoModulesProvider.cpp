/*
 * Tells the framework which native modules, application-delegate subscribers and root-view
 * handlers to install, and which code-signing entitlements the application holds. Each answer is a
 * new list or value built on every call, and the provider stores no state of its own. The runtime
 * class object is made once, on first use, with ModulesProvider's class as its superclass and a
 * factory that makes ExpoModulesProvider instances.
 */
#include "app/ExpoModulesProvider.h"

#include "RuveDirEvavod/RuveDirEvavodModule.h"
#include "platform/objc/Runtime.h"
#include "platform/packages/PlatformModules.h"
#include "platform/packages/PlatformSubscribers.h"
#include "platform/packages/ScreenOrientationRootViewHandler.h"

namespace quillora {

using namespace platform::modules;
using namespace platform::packages;

namespace {
// The same group as the application's code-signing entitlements list.
constexpr const char* entitlementsJSON = R"({"appGroups":["group.app.quillora.player"]})";
}  // namespace

const platform::objc::Class& ExpoModulesProvider::objcClass() {
  // A function-local static: C++ builds it once, even if several threads make the first call at
  // the same time, and later calls get the same reference.
  static const platform::objc::Class cls(std::string(providerClassName), &ModulesProvider::objcClass(),
                                         platform::objc::factoryOf<ExpoModulesProvider>());
  return cls;
}
QUILLORA_REGISTER_CLASS(ExpoModulesProvider);

std::vector<ModuleType> ExpoModulesProvider::nativeModuleClasses() const {
  // The module types are returned in the order written, with RuveDirEvavodModule first and then
  // the platform packages.
  return {
      ModuleType::of<ruvedirevavod::RuveDirEvavodModule>(),
      ModuleType::of<NetworkFetchModule>(),
      ModuleType::of<AssetModule>(),
      ModuleType::of<VideoViewModule>(),
      ModuleType::of<BlurViewModule>(),
      ModuleType::of<CameraViewModule>(),
      ModuleType::of<ClipboardModule>(),
      ModuleType::of<ConstantsModule>(),
      ModuleType::of<DeviceModule>(),
      ModuleType::of<DocumentPickerModule>(),
      ModuleType::of<LegacyFileSystemModule>(),
      ModuleType::of<FileSystemModule>(),
      ModuleType::of<FontLoaderModule>(),
      ModuleType::of<FontRendererModule>(),
      ModuleType::of<HapticsModule>(),
      ModuleType::of<ImageModule>(),
      ModuleType::of<KeepAwakeModule>(),
      ModuleType::of<LinearGradientModule>(),
      ModuleType::of<LinkingModule>(),
      ModuleType::of<MediaLibraryModule>(),
      ModuleType::of<NetworkStateModule>(),
      ModuleType::of<RouterModule>(),
      ModuleType::of<ScreenOrientationModule>(),
      ModuleType::of<SharingModule>(),
      ModuleType::of<SpeechModule>(),
      ModuleType::of<SplashScreenModule>(),
      ModuleType::of<StoreReviewModule>(),
      ModuleType::of<SymbolViewModule>(),
      ModuleType::of<SystemUIModule>(),
      ModuleType::of<WebBrowserModule>(),
  };
}

std::vector<AppDelegateSubscriberType> ExpoModulesProvider::appDelegateSubscriberClasses() const {
  // Five subscriber types, one for each package here that needs application-delegate callbacks.
  return {
      AppDelegateSubscriberType::of<FileSystemBackgroundSessionHandler>(),
      AppDelegateSubscriberType::of<LinkingAppDelegateSubscriber>(),
      AppDelegateSubscriberType::of<RouterAppDelegateSubscriber>(),
      AppDelegateSubscriberType::of<ScreenOrientationAppDelegateSubscriber>(),
      AppDelegateSubscriberType::of<SplashScreenAppDelegateSubscriber>(),
  };
}

std::vector<RootViewHandlerEntry> ExpoModulesProvider::rootViewHandlerEntries() const {
  // A single entry that pairs ScreenOrientationRootViewHandler's package name with its type.
  return {{ScreenOrientationRootViewHandler::packageName, RootViewHandlerType::of<ScreenOrientationRootViewHandler>()}};
}

// The JSON constant is parsed again on every call, and the result is not cached.
Entitlements ExpoModulesProvider::codeSigningEntitlements() const { return decodeEntitlements(entitlementsJSON); }

}  // namespace quillora
