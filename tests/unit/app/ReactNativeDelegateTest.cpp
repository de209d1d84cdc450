/*
 * Checks where the React Native delegate finds its script. The bundle location is main.jsbundle in
 * the fixture's bundle directory, as a file URL, or none if that exact file is missing. The bridge
 * query returns the bridge's own URL when it has one and otherwise asks the bundle location
 * through a virtual call that a subclass can override. The base factory delegate answers neither
 * query and throws instead.
 */
#include <gtest/gtest.h>

#include "app/ReactNativeDelegate.h"
#include "AppFixture.h"

namespace quillora::testing {
namespace {

using platform::foundation::URL;
using platform::runtime::Bridge;

class ReactNativeDelegateTest : public AppFixture {
 protected:
  URL bundleFileURL() const { return URL::fileURL((bundleDir / "main.jsbundle").string()); }
};

// A subclass that answers the bundle location itself.
class OverridingDelegate : public ReactNativeDelegate {
 public:
  // A fixed URL outside the bundle directory, so a test can tell the override was used.
  std::optional<URL> bundleURL() override { return URL::fromString("file:///elsewhere/override.jsbundle"); }
};

TEST_F(ReactNativeDelegateTest, BundleLocationIsTheMainBundlesMainJsbundle) {
  writeBundle();
  ReactNativeDelegate delegate;
  EXPECT_EQ(delegate.bundleURL(), bundleFileURL());
  EXPECT_EQ(delegate.bundleURL(), bundleFileURL());  // the same on every call
}

TEST_F(ReactNativeDelegateTest, BundleLocationIsNoneWithoutTheResource) {
  // Other names and extensions in the bundle are no source.
  writeFile(bundleDir / "main.js", "{}");
  writeFile(bundleDir / "index.jsbundle", "{}");
  writeFile(bundleDir / "main.jsbundle.map", "{}");
  ReactNativeDelegate delegate;
  EXPECT_EQ(delegate.bundleURL(), std::nullopt);
  // A bridge without its own URL falls back to the bundle location, which is none here.
  EXPECT_EQ(delegate.sourceURLForBridge(Bridge()), std::nullopt);
}

TEST_F(ReactNativeDelegateTest, BridgeQueryPrefersTheBridgesOwnLocation) {
  writeBundle();
  const auto own = *URL::fromString("http://127.0.0.1:8081/index.bundle");
  ReactNativeDelegate delegate;
  EXPECT_EQ(delegate.sourceURLForBridge(Bridge(own)), own);
  OverridingDelegate overriding;
  // The bridge's own URL wins even over a subclass override.
  EXPECT_EQ(overriding.sourceURLForBridge(Bridge(own)), own);
}

TEST_F(ReactNativeDelegateTest, BridgeWithoutLocationGetsTheBundleLocation) {
  writeBundle();
  ReactNativeDelegate delegate;
  EXPECT_EQ(delegate.sourceURLForBridge(Bridge()), bundleFileURL());
}

TEST_F(ReactNativeDelegateTest, BridgeQueryReachesASubclassOverride) {
  writeBundle();
  OverridingDelegate delegate;
  // Calling through the base reference shows the fallback dispatches virtually to the subclass.
  platform::runtime::FactoryDelegate& base = delegate;
  EXPECT_EQ(base.sourceURLForBridge(Bridge()), URL::fromString("file:///elsewhere/override.jsbundle"));
}

TEST_F(ReactNativeDelegateTest, TheBaseDemandsBothQueriesFromASubclass) {
  platform::runtime::FactoryDelegate base;
  EXPECT_THROW(base.bundleURL(), platform::runtime::SubclassResponsibility);
  EXPECT_THROW(base.sourceURLForBridge(Bridge()), platform::runtime::SubclassResponsibility);
}

}  // namespace
}  // namespace quillora::testing
