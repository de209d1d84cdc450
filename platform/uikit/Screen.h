#pragma once
// The device's screen; its bounds are in points, one point per pixel here.
#include <mutex>

#include "platform/uikit/Geometry.h"

namespace platform::uikit {

class Screen {
 public:
  static Screen& mainScreen();

  Rect bounds() const;
  // The launcher and tests choose the screen size.
  void setBounds(const Rect& bounds);

 private:
  mutable std::mutex mutex_;
  Rect bounds_ = makeRect(0, 0, 390, 844);
};

}  // namespace platform::uikit
