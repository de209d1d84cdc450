/*
 * Checks how a modules provider is found by name in the object runtime's class registry. A name
 * qualified by the main bundle's directory name is tried before the bare name, and a registered
 * class counts only if it derives from the provider base. With no match, the base provider itself
 * answers, with empty lists and no app groups. It also checks that registering subscribers and
 * root view handlers adds the framework's own subscriber and orders handlers by package, that
 * entitlement text decodes with one error logged per bad input, and that module setup skips every
 * type once its context is gone. The fixture routes error-level log messages into a shared list
 * that each test reads.
 */
#include <gtest/gtest.h>

#include <list>

#include "AppFixture.h"
#include "platform/modules/Entitlements.h"
#include "platform/modules/Log.h"
#include "platform/modules/ModuleSetup.h"
#include "platform/modules/ModulesAppDelegateSubscriber.h"
#include "platform/modules/ModulesProvider.h"
#include "platform/objc/Runtime.h"
#include "platform/packages/PlatformModules.h"

namespace quillora::testing {
namespace {

using namespace platform::modules;
using platform::objc::Class;

// Providers told apart by their answers.
class QualifiedProvider : public ModulesProvider {
 public:
  std::vector<ModuleType> nativeModuleClasses() const override {
    return {ModuleType::of<platform::packages::ClipboardModule>()};
  }
};
class BareProvider : public ModulesProvider {
 public:
  std::vector<ModuleType> nativeModuleClasses() const override {
    return {ModuleType::of<platform::packages::HapticsModule>(), ModuleType::of<platform::packages::ImageModule>()};
  }
};
// Registered under a provider's name but not derived from the provider base.
class NotAProvider : public platform::objc::Object {};

// Common base so the ordering test can read back which Handler instance sits at each registry
// position.
class TaggedHandler : public RootViewHandler {
 public:
  virtual int tag() const = 0;
};
// Each N is its own type, so the four entries below register four distinct handler types whose tag
// reports N.
template <int N>
class Handler : public TaggedHandler {
 public:
  int tag() const override { return N; }
};

class OrderingProvider : public ModulesProvider {
 public:
  // Two entries share one package name, at list positions 2 and 4; the expected order 2, 4, 1, 3
  // shows that package's entries moved ahead of the rest while each group keeps its list order.
  std::vector<RootViewHandlerEntry> rootViewHandlerEntries() const override {
    return {{"some-package", RootViewHandlerType::of<Handler<1>>()},
            {"expo-screen-orientation", RootViewHandlerType::of<Handler<2>>()},
            {"other-package", RootViewHandlerType::of<Handler<3>>()},
            {"expo-screen-orientation", RootViewHandlerType::of<Handler<4>>()}};
  }
  std::vector<AppDelegateSubscriberType> appDelegateSubscriberClasses() const override { return {}; }
};

// A std::list never moves its elements on emplace_back, so the returned reference, and superclass
// pointers taken from it, stay valid while more classes are added; each call adds a new class even
// for a name already used.
const Class& classOf(const char* name, const Class* superclass, Class::Factory factory) {
  // Classes live for the whole program, as an object runtime's do.
  static std::list<Class> classes;
  return classes.emplace_back(name, superclass, std::move(factory));
}

class ModulesProviderTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The sink holds its own copy of the shared_ptr, so the list stays alive as long as the sink
    // does; only error-level messages are kept.
    setLogSink([log = errors](LogLevel level, const std::string& message) {
      if (level == LogLevel::Error) log->push_back(message);
    });
  }
  void TearDown() override {
    // The sink is cleared before the base teardown so nothing logged afterwards lands in this
    // test's list.
    setLogSink(nullptr);
    AppFixture::TearDown();
  }
  std::shared_ptr<Log> errors = std::make_shared<Log>();
};

TEST_F(ModulesProviderTest, LookupTriesTheBundleQualifiedNameFirstThenTheBareName) {
  const auto& base = ModulesProvider::objcClass();
  // The qualified name takes its prefix from this directory's name, so the class registered as
  // Bundled.TestProviderA matches below.
  platform::foundation::Bundle::mainBundle().setBundlePath(makeDirectory("Bundled").string());
  platform::objc::registerClass(classOf("TestProviderA", &base, platform::objc::factoryOf<BareProvider>()));
  // Both names are now registered, and the qualified one must win.
  platform::objc::registerClass(classOf("Bundled.TestProviderA", &base, platform::objc::factoryOf<QualifiedProvider>()));
  EXPECT_NE(std::dynamic_pointer_cast<QualifiedProvider>(ModulesProvider::lookUp("TestProviderA")), nullptr);

  // Under another bundle name only the bare one matches.
  platform::foundation::Bundle::mainBundle().setBundlePath(makeDirectory("Elsewhere").string());
  // Now the qualified name would be Elsewhere.TestProviderA, which nothing registered, so lookup
  // falls back to the bare name and yields a BareProvider.
  EXPECT_NE(std::dynamic_pointer_cast<BareProvider>(ModulesProvider::lookUp("TestProviderA")), nullptr);
}

TEST_F(ModulesProviderTest, OnlySubclassesOfTheBaseCount) {
  platform::foundation::Bundle::mainBundle().setBundlePath(makeDirectory("Bundled").string());
  const auto& unrelated = classOf("Unrelated", nullptr, nullptr);
  // The qualified name is registered but derives from an unrelated class, so it is passed over and
  // the bare name, derived from the provider base, is used.
  platform::objc::registerClass(classOf("Bundled.TestProviderB", &unrelated, platform::objc::factoryOf<NotAProvider>()));
  platform::objc::registerClass(
      classOf("TestProviderB", &ModulesProvider::objcClass(), platform::objc::factoryOf<BareProvider>()));
  EXPECT_NE(std::dynamic_pointer_cast<BareProvider>(ModulesProvider::lookUp("TestProviderB")), nullptr);

  platform::objc::registerClass(classOf("TestProviderC", &unrelated, platform::objc::factoryOf<NotAProvider>()));
  // Neither name yields a provider subclass here, so lookUp returns a plain base instance rather
  // than null.
  const auto fallback = ModulesProvider::lookUp("TestProviderC");
  EXPECT_EQ(typeid(*fallback), typeid(ModulesProvider));
}

TEST_F(ModulesProviderTest, WithoutAProviderTheBaseAnswersNothing) {
  const auto provider = ModulesProvider::lookUp("NoSuchProvider");
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(typeid(*provider), typeid(ModulesProvider));
  EXPECT_TRUE(provider->nativeModuleClasses().empty());
  EXPECT_TRUE(provider->appDelegateSubscriberClasses().empty());
  EXPECT_TRUE(provider->rootViewHandlerEntries().empty());
  // Without a provider there is no app group list at all, which is not the same as an empty list.
  EXPECT_EQ(provider->codeSigningEntitlements().appGroups, std::nullopt);

  // Registration under an unknown name still runs: it adds the framework's subscriber and no
  // handlers.
  ModulesProvider::registerAppDelegateSubscribersAndRootViewHandlers("NoSuchProvider");
  ASSERT_EQ(subscriberRegistry().subscribers().size(), 1u);  // the framework's own only
  EXPECT_NE(dynamic_cast<ModulesAppDelegateSubscriber*>(subscriberRegistry().subscribers()[0].get()), nullptr);
  EXPECT_TRUE(handlerRegistry().handlers().empty());
}

TEST_F(ModulesProviderTest, RootViewHandlersAreOrderedByPackagePriorityThenListOrder) {
  platform::objc::registerClass(
      classOf("OrderingProvider", &ModulesProvider::objcClass(), platform::objc::factoryOf<OrderingProvider>()));
  ModulesProvider::registerAppDelegateSubscribersAndRootViewHandlers("OrderingProvider");
  std::vector<int> tags;
  // A reference dynamic_cast throws std::bad_cast for a handler that is not a TaggedHandler,
  // failing the test instead of dereferencing null.
  for (const auto& h : handlerRegistry().handlers()) tags.push_back(dynamic_cast<TaggedHandler&>(*h).tag());
  EXPECT_EQ(tags, (std::vector<int>{2, 4, 1, 3}));
}

TEST_F(ModulesProviderTest, EntitlementsDecoding) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::vector<std::string>> groups;
    bool logsError;
  };
  // A missing key gives no list without an error, an empty list gives an empty list, and each text
  // that fails to parse, is not UTF-8 or has the wrong shape gives no list and exactly one error.
  const std::vector<Case> cases = {
      {"one group", R"({"appGroups":["group.a.b"]})", std::vector<std::string>{"group.a.b"}, false},
      {"white space and two groups", " {\n \"appGroups\" : [\"g.1\", \"g.2\"] }", std::vector<std::string>{"g.1", "g.2"}, false},
      {"no key", R"({"other":1})", std::nullopt, false},
      {"empty list", R"({"appGroups":[]})", std::vector<std::string>{}, false},
      {"malformed", R"({"appGroups":["g")", std::nullopt, true},
      {"not UTF-8", "{\"appGroups\":[\"g\xff\"]}", std::nullopt, true},
      {"wrong type", R"({"appGroups":"group.a.b"})", std::nullopt, true},
      {"a list, not an object", R"(["group.a.b"])", std::nullopt, true},
      {"empty text", "", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so the count covers only this case's decoding.
    errors->clear();
    EXPECT_EQ(decodeEntitlements(c.text).appGroups, c.groups);
    EXPECT_EQ(errors->size(), c.logsError ? 1u : 0u);
  }
}

TEST_F(ModulesProviderTest, ModuleSetUpSkipsEveryTypeOnceTheContextIsGone) {
  std::weak_ptr<ModuleContext> gone;
  {
    auto context = std::make_shared<ModuleContext>();
    // The only owner is destroyed at the closing brace, leaving the weak pointer expired.
    gone = context;
  }
  // No module type is set up without a live context.
  EXPECT_EQ(setUpNativeModules(gone), 0u);
  // This count must follow the length of the application provider's module list.
  EXPECT_EQ(errors->size(), 30u);  // one error line per module type of the application's provider
}

}  // namespace
}  // namespace quillora::testing
