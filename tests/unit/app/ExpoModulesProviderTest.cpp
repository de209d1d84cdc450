/*
 * Checks ExpoModulesProvider's answers: 30 native module types with RuveDirEvavodModule first,
 * five app delegate subscriber types, one root view handler entry and the app group entitlement.
 * Each call builds a fresh list that equals the last, also across threads. ProviderLookupTest uses
 * AppFixture so that the registries and bundle path it changes are restored. It checks that
 * ModulesProvider::lookUp finds this provider, that load-time registration puts
 * ModulesAppDelegateSubscriber ahead of the provider's five, and that setUpNativeModules registers
 * all 30 modules in list order.
 */
#include <gtest/gtest.h>

#include <thread>

#include "RuveDirEvavod/RuveDirEvavodModule.h"
#include "app/ExpoModulesProvider.h"
#include "AppFixture.h"
#include "platform/modules/EntitledModuleContext.h"
#include "platform/modules/ModuleSetup.h"
#include "platform/modules/ModulesAppDelegateSubscriber.h"
#include "platform/packages/PlatformSubscribers.h"
#include "platform/packages/ScreenOrientationRootViewHandler.h"

namespace quillora::testing {
namespace {

using platform::modules::ModulesProvider;

// An abbreviated template; it accepts any range whose elements have a name() method.
std::vector<std::string> namesOf(const auto& types) {
  std::vector<std::string> names;
  for (const auto& t : types) names.push_back(t.name());
  return names;
}

TEST(ExpoModulesProviderTest, ModuleTypesAreTheStreamPlayerFirstThenThePlatformModules) {
  const ExpoModulesProvider provider;
  const auto types = provider.nativeModuleClasses();
  // 30 types: the stream player module followed by the 29 platform modules listed below.
  ASSERT_EQ(types.size(), 30u);
  EXPECT_EQ(types[0], platform::modules::ModuleType::of<ruvedirevavod::RuveDirEvavodModule>());
  EXPECT_EQ(namesOf(types),
            (std::vector<std::string>{
                "RuveDirEvavodModule", "NetworkFetchModule", "AssetModule", "VideoViewModule", "BlurViewModule",
                "CameraViewModule", "ClipboardModule", "ConstantsModule", "DeviceModule", "DocumentPickerModule",
                "LegacyFileSystemModule", "FileSystemModule", "FontLoaderModule", "FontRendererModule",
                "HapticsModule", "ImageModule", "KeepAwakeModule", "LinearGradientModule", "LinkingModule",
                "MediaLibraryModule", "NetworkStateModule", "RouterModule", "ScreenOrientationModule",
                "SharingModule", "SpeechModule", "SplashScreenModule", "StoreReviewModule", "SymbolViewModule",
                "SystemUIModule", "WebBrowserModule"}));
}

TEST(ExpoModulesProviderTest, EachCallBuildsANewEqualList) {
  const ExpoModulesProvider provider;
  auto first = provider.nativeModuleClasses();
  const auto second = provider.nativeModuleClasses();
  EXPECT_EQ(first, second);
  // Clearing one result must not affect later calls, so each call returns its own list rather than
  // shared storage.
  first.clear();  // changing one answer leaves the next untouched
  EXPECT_EQ(provider.nativeModuleClasses(), second);
  EXPECT_EQ(provider.appDelegateSubscriberClasses(), provider.appDelegateSubscriberClasses());
  EXPECT_EQ(provider.rootViewHandlerEntries(), provider.rootViewHandlerEntries());
}

TEST(ExpoModulesProviderTest, SubscribersAndTheRootViewHandler) {
  using namespace platform::packages;
  using platform::modules::AppDelegateSubscriberType;
  const ExpoModulesProvider provider;
  EXPECT_EQ(provider.appDelegateSubscriberClasses(),
            (std::vector<AppDelegateSubscriberType>{
                AppDelegateSubscriberType::of<FileSystemBackgroundSessionHandler>(),
                AppDelegateSubscriberType::of<LinkingAppDelegateSubscriber>(),
                AppDelegateSubscriberType::of<RouterAppDelegateSubscriber>(),
                AppDelegateSubscriberType::of<ScreenOrientationAppDelegateSubscriber>(),
                AppDelegateSubscriberType::of<SplashScreenAppDelegateSubscriber>()}));

  const auto entries = provider.rootViewHandlerEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].packageName, "expo-screen-orientation");
  EXPECT_EQ(entries[0].handlerType, platform::modules::RootViewHandlerType::of<ScreenOrientationRootViewHandler>());
  // The entry's type can create a handler that builds a root view controller and leaves the bundle
  // URL to others.
  const auto handler = entries[0].handlerType.create();
  EXPECT_NE(handler->createRootViewController(), nullptr);
  EXPECT_EQ(handler->bundleURL(), std::nullopt);
}

TEST(ExpoModulesProviderTest, EntitlementsListExactlyTheApplicationsGroup) {
  const auto entitlements = ExpoModulesProvider().codeSigningEntitlements();
  ASSERT_TRUE(entitlements.appGroups);
  EXPECT_EQ(*entitlements.appGroups, std::vector<std::string>{"group.app.quillora.player"});
}

TEST(ExpoModulesProviderTest, ConcurrentCallsAnswerAlike) {
  const auto expected = ExpoModulesProvider().nativeModuleClasses();
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  // Four threads each make 50 calls through lookUp. Any list that differs, or any missing app
  // group, counts as a mismatch.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      const auto provider = ModulesProvider::lookUp();
      for (int i = 0; i < 50; ++i)
        if (provider->nativeModuleClasses() != expected || !provider->codeSigningEntitlements().appGroups) ++mismatches;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches, 0);
}

class ProviderLookupTest : public AppFixture {};

// The framework finds the provider by its bare runtime name, however the bundle is called.
TEST_F(ProviderLookupTest, FoundByTheBareNameWhateverTheBundlesName) {
  // Covers a plain name, a ".app" suffix, a name with a space and the provider's own name.
  // makeDirectory gives each its own directory, so the bundle path really changes.
  for (const char* bundleName : {"Quillora", "Quillora.app", "Some Other Name", "ExpoModulesProvider"}) {
    SCOPED_TRACE(bundleName);
    platform::foundation::Bundle::mainBundle().setBundlePath(makeDirectory(bundleName).string());
    const auto first = ModulesProvider::lookUp();
    const auto second = ModulesProvider::lookUp();
    ASSERT_NE(std::dynamic_pointer_cast<ExpoModulesProvider>(first), nullptr);
    EXPECT_NE(first, second);  // a new instance on every lookup
    EXPECT_EQ(first->nativeModuleClasses(), second->nativeModuleClasses());
  }
}

TEST_F(ProviderLookupTest, LoadTimeRegistrationPutsTheFrameworksSubscriberFirst) {
  // Registration fills the shared registries, which the fixture saved and will restore.
  ModulesProvider::registerAppDelegateSubscribersAndRootViewHandlers();
  const auto subscribers = subscriberRegistry().subscribers();
  // Six subscribers: the framework's own at index 0, then the provider's five in the provider's
  // order.
  ASSERT_EQ(subscribers.size(), 6u);
  using namespace platform::packages;
  EXPECT_NE(dynamic_cast<platform::modules::ModulesAppDelegateSubscriber*>(subscribers[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<FileSystemBackgroundSessionHandler*>(subscribers[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<LinkingAppDelegateSubscriber*>(subscribers[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<RouterAppDelegateSubscriber*>(subscribers[3].get()), nullptr);
  EXPECT_NE(dynamic_cast<ScreenOrientationAppDelegateSubscriber*>(subscribers[4].get()), nullptr);
  EXPECT_NE(dynamic_cast<SplashScreenAppDelegateSubscriber*>(subscribers[5].get()), nullptr);
  const auto handlers = handlerRegistry().handlers();
  ASSERT_EQ(handlers.size(), 1u);
  EXPECT_NE(dynamic_cast<ScreenOrientationRootViewHandler*>(handlers[0].get()), nullptr);
}

TEST_F(ProviderLookupTest, ModuleSetUpRegistersEveryModuleInListOrder) {
  // The context takes its entitlements from the provider, so it carries the same app group.
  const auto context = platform::modules::EntitledModuleContext::create();
  ASSERT_TRUE(context->entitlements().appGroups);
  EXPECT_EQ(*context->entitlements().appGroups, std::vector<std::string>{"group.app.quillora.player"});
  // Returns the number of modules registered, which must match the provider's 30. The registered
  // names shown here lack the "Module" suffix of the type names.
  EXPECT_EQ(platform::modules::setUpNativeModules(context), 30u);
  const auto names = context->modules().names();
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names.front(), "RuveDirEvavod");
  EXPECT_EQ(names[1], "NetworkFetch");
  EXPECT_EQ(names.back(), "WebBrowser");
}

}  // namespace
}  // namespace quillora::testing
