#pragma once
// Where a window made key and visible appears: the desktop, when the process runs on one.
// Without a window server (unit tests, a machine without a display) windows stay off screen and
// can only be rendered to pictures.
#include <memory>

namespace platform::uikit {

class Window;

class WindowServer {
 public:
  virtual ~WindowServer() = default;

  // The process's window server, or null. Main thread only.
  static WindowServer* current();
  static void setCurrent(WindowServer* server);

  // Shows `window` on screen from now on, in place of the window shown before. Main thread.
  virtual void show(const std::shared_ptr<Window>& window) = 0;
};

}  // namespace platform::uikit
