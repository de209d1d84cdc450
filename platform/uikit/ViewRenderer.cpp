/*
 * Lays a view tree out into a flat list of steps, back to front, and draws those steps into a
 * pixel buffer. Layout walks the tree depth-first, turning each visible background into a fill and
 * each layer with a picture into a picture step. clipsToBounds narrows the clip for what lies
 * inside a view. Painting treats pictures as opaque: forEachUncovered splits a rectangle around
 * the pictures drawn later, so fills and the black backdrop land only where none covers them. A
 * picture whose size changed since layout is replaced by what lies beneath it. renderView then
 * lays out again, up to three times.
 */
#include "platform/uikit/ViewRenderer.h"

#include <algorithm>
#include <cmath>

namespace platform::uikit {

namespace {

constexpr std::uint32_t kColourBits = 0xFFFFFF;

// Pixels whose centres lie inside the rectangle.
PixelRect pixelsOf(const Rect& r) {
  // A pixel is included when its centre x + 0.5 lies in [origin, origin + width). For origin 2.3
  // and width 4, x0 = ceil(1.8) = 2 and x1 = ceil(5.8) = 6, giving pixels 2 to 5.
  return {std::lround(std::ceil(r.origin.x - 0.5)), std::lround(std::ceil(r.origin.y - 0.5)),
          std::lround(std::ceil(r.origin.x + r.size.width - 0.5)),
          std::lround(std::ceil(r.origin.y + r.size.height - 0.5))};
}

// Source-over per channel with the colour's alpha; the top byte of dst is ignored and comes out 0.
// With alpha 0.5, red 1 over a dst channel of 0 gives lround(127.5) = 128.
std::uint32_t blend(std::uint32_t dst, const Color& c) {
  const double a = std::clamp(c.alpha, 0.0, 1.0);
  auto channel = [&](int shift, double src) {
    const double d = ((dst >> shift) & 0xFF) / 255.0;
    const double v = std::clamp(src, 0.0, 1.0) * a + d * (1 - a);
    return static_cast<std::uint32_t>(std::lround(v * 255.0)) << shift;
  };
  return channel(16, c.red) | channel(8, c.green) | channel(0, c.blue);
}

class Layout {
 public:
  // Holds references to the size function and the output vector, so it must not outlive the
  // paintSteps call that builds it.
  Layout(const ContentsSize& size, std::vector<PaintStep>& steps) : size_(size), steps_(steps) {}

  // `origin`: where the view's frame origin lies in picture coordinates.
  void add(const View& view, Point origin, const PixelRect& clip) {
    const Rect box{origin, view.frame().size};
    const PixelRect own = pixelsOf(box);
    // A fully transparent background adds no step.
    if (const auto bg = view.backgroundColor(); bg && bg->alpha > 0) {
      const PixelRect area = own.intersect(clip);
      if (!area.empty()) steps_.push_back(PaintStep{.color = *bg, .area = area});
    }

    // clipsToBounds narrows the clip for this view's picture and its subviews only; its own
    // background is already bounded by its box.
    const PixelRect contentClip = view.clipsToBounds() ? clip.intersect(own) : clip;
    // An empty size function falls back to the layer's own contents state.
    const auto [width, height] = size_ ? size_(view.layer()) : sizeOf(*view.layer());
    if (width > 0 && height > 0) {
      const Rect dest = contentRect(view.contentMode(), {double(width), double(height)}, box);
      const PixelRect area = pixelsOf(dest).intersect(contentClip);
      if (dest.size.width > 0 && dest.size.height > 0 && !area.empty())
        steps_.push_back(PaintStep{.layer = view.layer(), .dest = dest, .contentWidth = width,
                                   .contentHeight = height, .area = area});
    }

    // Subviews are placed relative to the bounds origin: a bounds origin of (0, 50) shifts every
    // subview 50 up.
    const Point inner{origin.x - view.bounds().origin.x, origin.y - view.bounds().origin.y};
    for (const auto& sub : view.subviews()) {
      const Rect f = sub->frame();
      add(*sub, {inner.x + f.origin.x, inner.y + f.origin.y}, contentClip);
    }
  }

 private:
  static std::pair<int, int> sizeOf(const quartz::Layer& layer) {
    const quartz::ContentsState state = layer.contentsState();
    return {state.width, state.height};
  }

  const ContentsSize& size_;
  std::vector<PaintStep>& steps_;
};

std::uint32_t* row(const Canvas& canvas, long y) { return canvas.pixels + std::size_t(y) * canvas.stride; }

void fill(const Canvas& canvas, const PixelRect& r, const Color& c) {
  // With alpha at least 1 the result does not depend on dst, so one blended pixel is written with
  // std::fill and nothing is read back.
  if (c.alpha >= 1) {
    const std::uint32_t p = blend(0, c);
    for (long y = r.y0; y < r.y1; ++y) std::fill(row(canvas, y) + r.x0, row(canvas, y) + r.x1, p);
    return;
  }
  for (long y = r.y0; y < r.y1; ++y)
    for (long x = r.x0; x < r.x1; ++x) row(canvas, y)[x] = blend(row(canvas, y)[x], c);
}

// Nearest-neighbour sampling of `image` stretched over `dest`, within `r`.
void drawImage(const Canvas& canvas, const quartz::ContentsView& image, const Rect& dest, const PixelRect& r) {
  // Picture pixels per point of dest; each canvas pixel samples the picture column under its
  // centre, clamped to the picture's edge.
  const double sx = image.width / dest.size.width;
  const double sy = image.height / dest.size.height;
  const auto column = [&](long x) {
    return std::clamp<long>(long((x + 0.5 - dest.origin.x) * sx), 0, image.width - 1);
  };
  const long n = r.x1 - r.x0, first = column(r.x0);
  // One picture pixel per canvas pixel, the common case for video: rows copy straight.
  const bool straight = sx == 1.0 && column(r.x1 - 1) - first == n - 1;
  for (long y = r.y0; y < r.y1; ++y) {
    const long iy = std::clamp<long>(long((y + 0.5 - dest.origin.y) * sy), 0, image.height - 1);
    const std::uint32_t* src = image.pixels() + std::size_t(iy) * image.width;
    std::uint32_t* dst = row(canvas, y) + r.x0;
    if (straight) {
      std::copy_n(src + first, n, dst);  // a layer's pixels have no top byte
    } else {
      for (long i = 0; i < n; ++i) dst[i] = src[column(r.x0 + i)];
    }
  }
}

// Calls `f` with each part of `r` that no picture step of `steps` covers. Pictures are opaque:
// what they cover is never seen.
template <class F>
void forEachUncovered(std::span<const PaintStep> steps, const PixelRect& r, const F& f) {
  if (r.empty()) return;
  // Finds the first picture overlapping r and splits r around the overlap: full-width bands above
  // and below, then left and right in the overlap's rows. For r (0,0,10,10) and an overlap
  // (2,2,5,5) these are (0,0,10,2), (0,5,10,10), (0,2,2,5) and (5,2,10,5). The bands are tested
  // only against later steps, because no earlier picture overlapped r at all.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!steps[i].layer) continue;
    const PixelRect c = steps[i].area.intersect(r);
    if (c.empty()) continue;
    const auto rest = steps.subspan(i + 1);
    forEachUncovered(rest, {r.x0, r.y0, r.x1, c.y0}, f);  // above
    forEachUncovered(rest, {r.x0, c.y1, r.x1, r.y1}, f);  // below
    forEachUncovered(rest, {r.x0, c.y0, c.x0, c.y1}, f);  // left
    forEachUncovered(rest, {c.x1, c.y0, r.x1, c.y1}, f);  // right
    return;
  }
  f(r);
}

// Paints `steps` within `target`, which lies inside the canvas.
bool paintWithin(std::span<const PaintStep> steps, const Canvas& canvas, const PixelRect& target) {
  bool laidOut = true;
  // Black goes only where no picture at all lands.
  forEachUncovered(steps, target, [&](const PixelRect& r) { fill(canvas, r, Color::black()); });
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PaintStep& step = steps[i];
    const PixelRect r = step.area.intersect(target);
    if (r.empty()) continue;
    if (!step.layer) {
      // A fill is drawn only where no later picture covers it.
      forEachUncovered(steps.subspan(i + 1), r, [&](const PixelRect& part) { fill(canvas, part, step.color); });
      continue;
    }
    bool drawn = false;
    // drawn is set only by a call that finds the laid-out size.
    step.layer->readContents([&](const quartz::ContentsView& image) {
      if (image.width != step.contentWidth || image.height != step.contentHeight) return;
      drawImage(canvas, image, step.dest, r);
      drawn = true;
    });
    if (!drawn) {
      // Nothing was filled under it: paint what lies under it instead.
      paintWithin(steps.first(i), canvas, r);
      laidOut = false;
    }
  }
  return laidOut;
}

}  // namespace

PixelRect PixelRect::intersect(const PixelRect& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

void paintSteps(const View& root, std::vector<PaintStep>& steps, const ContentsSize& size) {
  steps.clear();
  // The root's bounds, placed at the origin; a negative size gives an empty area, and fractional
  // sizes are cut down.
  const PixelRect all{0, 0, long(std::max(0.0, root.bounds().size.width)),
                      long(std::max(0.0, root.bounds().size.height))};
  Layout(size, steps).add(root, {0, 0}, all);
}

std::vector<PaintStep> paintSteps(const View& root) {
  std::vector<PaintStep> steps;
  paintSteps(root, steps);
  return steps;
}

std::optional<PixelPoint> straightSource(std::span<const PaintStep> steps, std::size_t i) {
  const PaintStep& step = steps[i];
  // Dest equal to the content size means scale 1 on both axes; no later step overlapping means
  // nothing is painted over it.
  if (!step.layer || step.area.empty() || step.dest.size.width != step.contentWidth ||
      step.dest.size.height != step.contentHeight)
    return std::nullopt;
  for (const PaintStep& above : steps.subspan(i + 1))
    if (!above.area.intersect(step.area).empty()) return std::nullopt;
  // Unscaled, pixel x of the canvas samples picture column x - first.x whatever the fraction.
  const PixelRect first = pixelsOf(step.dest);
  return PixelPoint{step.area.x0 - first.x0, step.area.y0 - first.y0};
}

bool paint(const std::vector<PaintStep>& steps, const Canvas& canvas, const PixelRect& area) {
  // Clamped to the canvas, so paintWithin never writes outside it; an area wholly outside counts
  // as painted.
  const PixelRect target = area.intersect({0, 0, canvas.width, canvas.height});
  return target.empty() || paintWithin(steps, canvas, target);
}

Rect contentRect(ContentMode mode, const Size& content, const Rect& box) {
  const double bw = box.size.width, bh = box.size.height;
  const double cx = box.origin.x + bw / 2, cy = box.origin.y + bh / 2;
  auto centred = [&](double w, double h) { return makeRect(cx - w / 2, cy - h / 2, w, h); };
  // An empty content size keeps the whole box.
  if (content.width <= 0 || content.height <= 0) return box;
  switch (mode) {
    case ContentMode::ScaleAspectFit: {
      // Fit takes the smaller scale so the content lies wholly inside: 200×100 into a 100×100 box
      // gives s = 0.5 and a 100×50 rect, 25 below the box's top.
      const double s = std::min(bw / content.width, bh / content.height);
      return centred(content.width * s, content.height * s);
    }
    case ContentMode::ScaleAspectFill: {
      // Fill takes the larger scale, covering the box and overflowing one axis; clipping, where
      // set, trims the overflow.
      const double s = std::max(bw / content.width, bh / content.height);
      return centred(content.width * s, content.height * s);
    }
    case ContentMode::Center:
      return centred(content.width, content.height);
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      break;
  }
  return box;
}

quartz::Image renderView(const View& root) {
  quartz::Image out;
  // int() drops fractions, so a root 99.6 wide gives 99 columns.
  out.width = std::max(0, int(root.bounds().size.width));
  out.height = std::max(0, int(root.bounds().size.height));
  out.pixels.assign(std::size_t(out.width) * out.height, 0);
  if (out.empty()) return out;
  const Canvas canvas{out.pixels.data(), out.width, out.height, std::size_t(out.width)};
  // A picture of another size may land between layout and painting; the next layout has it.
  std::vector<PaintStep> steps;
  // After the third attempt the picture keeps what was drawn, with any stale picture replaced by
  // what lies beneath it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    paintSteps(root, steps);
    if (paint(steps, canvas, {0, 0, out.width, out.height})) break;
  }
  return out;
}

}  // namespace platform::uikit
