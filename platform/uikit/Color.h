/*
 * An RGBA colour, opaque black by default and compared member by member; clear is black at zero
 * alpha.
 */
#pragma once

namespace platform::uikit {

struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const Color&) const = default;
  static Color black() { return Color{0, 0, 0, 1}; }
  static Color white() { return Color{1, 1, 1, 1}; }
  static Color clear() { return Color{0, 0, 0, 0}; }
};

}  // namespace platform::uikit
