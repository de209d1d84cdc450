#pragma once
// UIKit's content modes and autoresizing flags, with UIKit's values.

namespace platform::uikit {

enum class ContentMode : int {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
};

using AutoresizingMask = unsigned;
namespace autoresizing {
inline constexpr AutoresizingMask None = 0;
inline constexpr AutoresizingMask FlexibleLeftMargin = 1;
inline constexpr AutoresizingMask FlexibleWidth = 2;
inline constexpr AutoresizingMask FlexibleRightMargin = 4;
inline constexpr AutoresizingMask FlexibleTopMargin = 8;
inline constexpr AutoresizingMask FlexibleHeight = 16;
inline constexpr AutoresizingMask FlexibleBottomMargin = 32;
}  // namespace autoresizing

}  // namespace platform::uikit
