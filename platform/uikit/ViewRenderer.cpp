#include "platform/uikit/ViewRenderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace platform::uikit {

namespace {

constexpr std::uint32_t kColourBits = 0xFFFFFF;

// Pixels whose centres lie inside the rectangle.
PixelRect pixelsOf(const Rect& r) {
  return {std::lround(std::ceil(r.origin.x - 0.5)), std::lround(std::ceil(r.origin.y - 0.5)),
          std::lround(std::ceil(r.origin.x + r.size.width - 0.5)),
          std::lround(std::ceil(r.origin.y + r.size.height - 0.5))};
}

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
  Layout(const ContentsLookup& contents, std::vector<PaintStep>& steps) : contents_(contents), steps_(steps) {}

  // `origin`: where the view's frame origin lies in picture coordinates.
  void add(const View& view, Point origin, const PixelRect& clip) {
    const Rect box{origin, view.frame().size};
    const PixelRect own = pixelsOf(box);
    if (const auto bg = view.backgroundColor(); bg && bg->alpha > 0) {
      const PixelRect area = own.intersect(clip);
      if (!area.empty()) steps_.push_back(PaintStep{.color = *bg, .area = area});
    }

    const PixelRect contentClip = view.clipsToBounds() ? clip.intersect(own) : clip;
    if (const quartz::Image* image = contents_(view.layer()); image && !image->empty()) {
      const Rect dest = contentRect(view.contentMode(), {double(image->width), double(image->height)}, box);
      const PixelRect area = pixelsOf(dest).intersect(contentClip);
      if (dest.size.width > 0 && dest.size.height > 0 && !area.empty())
        steps_.push_back(PaintStep{.layer = view.layer(), .dest = dest, .contentWidth = image->width,
                                   .contentHeight = image->height, .area = area});
    }

    const Point inner{origin.x - view.bounds().origin.x, origin.y - view.bounds().origin.y};
    for (const auto& sub : view.subviews()) {
      const Rect f = sub->frame();
      add(*sub, {inner.x + f.origin.x, inner.y + f.origin.y}, contentClip);
    }
  }

 private:
  const ContentsLookup& contents_;
  std::vector<PaintStep>& steps_;
};

std::uint32_t* row(const Canvas& canvas, long y) { return canvas.pixels + std::size_t(y) * canvas.stride; }

void fill(const Canvas& canvas, const PixelRect& r, const Color& c) {
  if (c.alpha >= 1) {
    const std::uint32_t p = blend(0, c);
    for (long y = r.y0; y < r.y1; ++y) std::fill(row(canvas, y) + r.x0, row(canvas, y) + r.x1, p);
    return;
  }
  for (long y = r.y0; y < r.y1; ++y)
    for (long x = r.x0; x < r.x1; ++x) row(canvas, y)[x] = blend(row(canvas, y)[x], c);
}

// Nearest-neighbour sampling of `image` stretched over `dest`, within `r`.
void drawImage(const Canvas& canvas, const quartz::Image& image, const Rect& dest, const PixelRect& r) {
  const double sx = image.width / dest.size.width;
  const double sy = image.height / dest.size.height;
  std::vector<long> column(std::size_t(r.x1 - r.x0));
  for (long x = r.x0; x < r.x1; ++x)
    column[std::size_t(x - r.x0)] =
        std::clamp<long>(long((x + 0.5 - dest.origin.x) * sx), 0, image.width - 1);
  // One picture pixel per canvas pixel, the common case for video: rows copy straight.
  const bool straight =
      std::adjacent_find(column.begin(), column.end(), [](long a, long b) { return b != a + 1; }) == column.end();
  for (long y = r.y0; y < r.y1; ++y) {
    const long iy = std::clamp<long>(long((y + 0.5 - dest.origin.y) * sy), 0, image.height - 1);
    const std::uint32_t* src = image.pixels.data() + std::size_t(iy) * image.width;
    std::uint32_t* dst = row(canvas, y) + r.x0;
    const long n = r.x1 - r.x0;
    if (straight) {
      src += column.front();
      for (long i = 0; i < n; ++i) dst[i] = src[i] & kColourBits;
    } else {
      for (long i = 0; i < n; ++i) dst[i] = src[column[std::size_t(i)]] & kColourBits;
    }
  }
}

}  // namespace

PixelRect PixelRect::intersect(const PixelRect& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

std::vector<PaintStep> paintSteps(const View& root, const ContentsLookup& contents) {
  std::vector<PaintStep> steps;
  const PixelRect all{0, 0, long(std::max(0.0, root.bounds().size.width)),
                      long(std::max(0.0, root.bounds().size.height))};
  Layout(contents, steps).add(root, {0, 0}, all);
  return steps;
}

void paint(const std::vector<PaintStep>& steps, const ContentsLookup& contents, const Canvas& canvas,
           const PixelRect& area) {
  const PixelRect target = area.intersect({0, 0, canvas.width, canvas.height});
  if (target.empty()) return;
  fill(canvas, target, Color::black());
  for (const auto& step : steps) {
    const PixelRect r = step.area.intersect(target);
    if (r.empty()) continue;
    if (!step.layer) {
      fill(canvas, r, step.color);
    } else if (const quartz::Image* image = contents(step.layer);
               image && image->width == step.contentWidth && image->height == step.contentHeight) {
      drawImage(canvas, *image, step.dest, r);
    }
  }
}

Rect contentRect(ContentMode mode, const Size& content, const Rect& box) {
  const double bw = box.size.width, bh = box.size.height;
  const double cx = box.origin.x + bw / 2, cy = box.origin.y + bh / 2;
  auto centred = [&](double w, double h) { return makeRect(cx - w / 2, cy - h / 2, w, h); };
  if (content.width <= 0 || content.height <= 0) return box;
  switch (mode) {
    case ContentMode::ScaleAspectFit: {
      const double s = std::min(bw / content.width, bh / content.height);
      return centred(content.width * s, content.height * s);
    }
    case ContentMode::ScaleAspectFill: {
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
  // One copy of each layer's contents, so that layout and painting see the same picture.
  std::unordered_map<const quartz::Layer*, quartz::Image> copies;
  const ContentsLookup contents = [&](const std::shared_ptr<quartz::Layer>& layer) -> const quartz::Image* {
    auto [it, added] = copies.try_emplace(layer.get());
    if (added) it->second = layer->contents();
    return &it->second;
  };
  quartz::Image out;
  out.width = std::max(0, int(root.bounds().size.width));
  out.height = std::max(0, int(root.bounds().size.height));
  out.pixels.assign(std::size_t(out.width) * out.height, 0);
  if (out.empty()) return out;
  const Canvas canvas{out.pixels.data(), out.width, out.height, std::size_t(out.width)};
  paint(paintSteps(root, contents), contents, canvas, {0, 0, out.width, out.height});
  return out;
}

}  // namespace platform::uikit
