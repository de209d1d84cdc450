#pragma once
// Renders a view tree into a picture, as the compositor would show it: background colours,
// clipping, and each layer's latest contents placed by its view's content mode.
//
// Drawing is split in two so that a picture and a desktop window share one layout: paintSteps
// lays the tree out into steps, back to front; paint draws them into pixels, in any part of the
// picture at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/quartz/Layer.h"
#include "platform/uikit/View.h"

namespace platform::uikit {

// Pixels x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
  long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  PixelRect intersect(const PixelRect& o) const;
  bool operator==(const PixelRect&) const = default;
};

// One step of drawing a view tree: a colour fill, or a layer's picture.
struct PaintStep {
  std::shared_ptr<quartz::Layer> layer{};  // the picture's layer; none for a fill
  Color color{};                           // the fill's colour
  Rect dest{};                             // where the picture lands, its content mode applied
  int contentWidth = 0, contentHeight = 0;  // the picture's size when laid out
  PixelRect area{};                        // the pixels the step may touch, clipping applied
  bool operator==(const PaintStep&) const = default;
};

// The size of the picture a layer shows, as layout takes it ({0, 0}: none).
using ContentsSize = std::function<std::pair<int, int>(const std::shared_ptr<quartz::Layer>&)>;

// The steps that draw `root`'s bounds, the root at the origin whatever its own frame origin, into
// `steps` (emptied first; its storage is reused). Each layer's picture size comes from `size`,
// by default the layer's own.
void paintSteps(const View& root, std::vector<PaintStep>& steps, const ContentsSize& size = {});
std::vector<PaintStep> paintSteps(const View& root);

// Pixels to draw into: 0x00RRGGBB rows, `stride` pixels apart.
struct Canvas {
  std::uint32_t* pixels = nullptr;
  long width = 0, height = 0;
  std::size_t stride = 0;
};

// Draws the steps' pixels that lie in `area` (black where no step draws), each pixel once where
// a picture covers it: pictures are opaque, so nothing is filled under one. Each picture is read
// from its layer as it is drawn, without a copy. A picture no longer of the size it was laid out
// at is left out, what lies under it drawn instead, and the answer is false: lay out again.
bool paint(const std::vector<PaintStep>& steps, const Canvas& canvas, const PixelRect& area);

// The picture pixel under the top-left corner of picture step `i`'s area, when the step draws one
// picture pixel per canvas pixel and no later step touches its area: its pixels then show
// straight from its layer, one row after another. None for any other step.
struct PixelPoint {
  long x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};
std::optional<PixelPoint> straightSource(std::span<const PaintStep> steps, std::size_t i);

// A picture of `root`'s bounds (one pixel per point, rounded down), black where nothing is drawn.
quartz::Image renderView(const View& root);

// Where a picture of `content` size lands in `box` under a content mode.
Rect contentRect(ContentMode mode, const Size& content, const Rect& box);

}  // namespace platform::uikit
