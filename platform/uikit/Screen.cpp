/*
 * The screen is one static, made on first call; its bounds are read and replaced under one mutex.
 */
#include "platform/uikit/Screen.h"

namespace platform::uikit {

Screen& Screen::mainScreen() {
  static Screen screen;
  return screen;
}

Rect Screen::bounds() const {
  std::lock_guard lock(mutex_);
  return bounds_;
}

void Screen::setBounds(const Rect& bounds) {
  std::lock_guard lock(mutex_);
  bounds_ = bounds;
}

}  // namespace platform::uikit
