#pragma once
// The process's run loop. Creates the application (the principal class, or UIApplication when
// none is named) and its delegate from their runtime class names, launches on the main thread,
// then runs the main queue until SIGINT or SIGTERM, and returns once everything is torn down,
// with SIGINT and SIGTERM blocked on the calling thread (a process that ends may be asked to end
// again while it does; the request is dropped).
//
// Arguments it understands (all others are left alone):
//   <url>                     opens the application with that link: launch options carrying the
//                             URL, then the open-URL callback
//   --window-snapshot=<path>  writes the key window as a PNG when the run ends
//   --screen-size=<w>x<h>     the main screen's size in points (390x844 otherwise)
// With a display (DISPLAY or WAYLAND_DISPLAY), the key window also appears on the desktop
// (platform/uikit/DesktopWindowServer.h). Each lifecycle notification is logged on standard error.
// SIGTSTP (Ctrl-Z) sends the application to the background before the process stops; SIGCONT
// brings it back to the foreground. Each lifecycle notification is written to standard error as
// one line, "UIApplicationMain: <notification name>".
#include <optional>
#include <string>

namespace platform::uikit {

int UIApplicationMain(int argc, char* argv[], const std::optional<std::string>& principalClassName,
                      const std::optional<std::string>& delegateClassName);

}  // namespace platform::uikit
