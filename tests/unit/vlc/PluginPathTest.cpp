#include "platform/vlc/PluginPath.h"

#include <gtest/gtest.h>

namespace {

TEST(PluginPathTest, AddsTheDirectoryOnceAndKeepsTheUsersEntries) {
  struct Case {
    const char* current;
    const char* expected;
  };
  const Case cases[] = {
      {"", "/b/vlc-plugins"},
      {"/usr/local/vlc", "/usr/local/vlc:/b/vlc-plugins"},
      {"/x:/y", "/x:/y:/b/vlc-plugins"},
      {"/b/vlc-plugins", "/b/vlc-plugins"},
      {"/x:/b/vlc-plugins:/y", "/x:/b/vlc-plugins:/y"},
      {"/b/vlc-plugins-old", "/b/vlc-plugins-old:/b/vlc-plugins"},  // a prefix is no match
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::vlc::pluginSearchPath(c.current, "/b/vlc-plugins"), c.expected)
        << "from \"" << c.current << "\"";
}

}  // namespace
