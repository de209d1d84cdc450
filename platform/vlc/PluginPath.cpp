#include "platform/vlc/PluginPath.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace platform::vlc {

void preparePluginSearchPath() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* dir = QUILLORA_VLC_PLUGIN_DIR;
    if (std::filesystem::is_directory(dir)) setenv("VLC_PLUGIN_PATH", dir, /*overwrite=*/0);
  });
}

}  // namespace platform::vlc
