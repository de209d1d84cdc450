#pragma once

namespace platform::vlc {

// Makes libVLC find the plugins that this build adds (the RTSP access). Call before the first
// libvlc_new; later calls do nothing.
void preparePluginSearchPath();

}  // namespace platform::vlc
