// The main bundle: the executable's directory, resource lookup by name and extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/foundation/Bundle.h"

using platform::foundation::Bundle;
namespace fs = std::filesystem;

namespace {

// Linux exposes the running executable through the /proc/self/exe link, and its parent directory
// must equal the main bundle path.
TEST(BundleTest, MainBundleIsTheExecutablesDirectory) {
  EXPECT_EQ(fs::path(Bundle::mainBundle().bundlePath()), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(BundleTest, ResourceUrlOnlyForAnExistingFile) {
  // The process id in the directory name keeps concurrent test processes from sharing files.
  const fs::path dir = fs::temp_directory_path() / ("bundle-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.jsbundle") << "x";
  Bundle bundle(dir.string());

  // Name and extension are joined: "main" and "jsbundle" find main.jsbundle. A wrong extension or
  // a wrong name yields no value.
  const auto url = bundle.urlForResource("main", "jsbundle");
  ASSERT_TRUE(url.has_value());
  EXPECT_TRUE(url->isFileURL());
  EXPECT_EQ(url->path(), (dir / "main.jsbundle").string());
  EXPECT_FALSE(bundle.urlForResource("main", "js").has_value());
  EXPECT_FALSE(bundle.urlForResource("other", "jsbundle").has_value());
  // The bundle name is the directory's last path component.
  EXPECT_EQ(bundle.bundleName(), dir.filename().string());
  fs::remove_all(dir);
}

}  // namespace
