#include "platform/vlc/PluginPath.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace platform::vlc {

std::string pluginSearchPath(std::string_view current, std::string_view dir) {
  for (std::size_t start = 0; start <= current.size();) {
    std::size_t end = current.find(':', start);
    if (end == std::string_view::npos) end = current.size();
    if (current.substr(start, end - start) == dir) return std::string(current);
    start = end + 1;
  }
  if (current.empty()) return std::string(dir);
  std::string path(current);
  return path.append(":").append(dir);
}

void preparePluginSearchPath() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* dir = QUILLORA_VLC_PLUGIN_DIR;
    if (!std::filesystem::is_directory(dir)) return;
    // A path that the user set stays in use; ours is added to it rather than replacing it.
    const char* current = std::getenv("VLC_PLUGIN_PATH");
    setenv("VLC_PLUGIN_PATH", pluginSearchPath(current ? current : "", dir).c_str(), 1);
  });
}

}  // namespace platform::vlc
