#pragma once
// The test's own connection to an X server: finds the application's window, photographs the
// screen, and does to the window what a person does through a window manager (close it,
// minimise and restore it).
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/quartz/Layer.h"

struct _XDisplay;

namespace apptest {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class DisplayClient {
 public:
  // Throws std::runtime_error when the display cannot be opened.
  explicit DisplayClient(const std::string& displayName);
  ~DisplayClient();
  DisplayClient(const DisplayClient&) = delete;
  DisplayClient& operator=(const DisplayClient&) = delete;

  // The top-level window of process `pid` (by _NET_WM_PID), or 0.
  unsigned long windowOf(pid_t pid) const;
  bool isViewable(unsigned long window) const;
  // Where the window lies on the screen.
  ScreenRect geometry(unsigned long window) const;
  // The pixels of the whole screen (0x00RRGGBB), as anyone looking at it sees them.
  platform::quartz::Image screenshot() const;

  // What a window manager sends when the window's close button is pressed (WM_DELETE_WINDOW).
  void requestClose(unsigned long window) const;
  // A window manager minimises a window by unmapping it, and restores it by mapping it again.
  void unmap(unsigned long window) const;
  void map(unsigned long window) const;

  // Closes the connection now, while the server still answers: once the server is gone, closing
  // it would end the test process (libX11's fatal I/O error). Nothing else may be called after.
  void disconnect();

 private:
  _XDisplay* display_ = nullptr;
};

platform::quartz::Image crop(const platform::quartz::Image& image, const ScreenRect& rect);

}  // namespace apptest
