/*
 * Point, size and rectangle values in doubles, each compared member by member.
 */
#pragma once

namespace platform::uikit {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;
};

// Takes the values as given: a negative width or height is kept as it is.
inline Rect makeRect(double x, double y, double w, double h) { return Rect{{x, y}, {w, h}}; }

}  // namespace platform::uikit
