#pragma once
#include <string>
#include <string_view>

namespace platform::vlc {

// Makes libVLC find the plugins that this build adds (the RTSP access): adds the build's plugin
// directory to VLC_PLUGIN_PATH, which libVLC reads when it loads its plugins, next to its own
// directory and its plugins.dat cache. Call before the first libvlc_new; later calls do nothing.
void preparePluginSearchPath();

// The VLC_PLUGIN_PATH value with `dir` added: a ':'-separated list that keeps the entries the
// user set, in order, and holds `dir` once.
std::string pluginSearchPath(std::string_view current, std::string_view dir);

}  // namespace platform::vlc
