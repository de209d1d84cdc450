#include "platform/uikit/ViewRenderer.h"

#include <algorithm>
#include <cmath>

namespace platform::uikit {

namespace {

struct PixelRect {
  long x0, y0, x1, y1;  // half-open
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  PixelRect intersect(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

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

class Renderer {
 public:
  explicit Renderer(quartz::Image& out) : out_(out) {}

  // `origin`: where the view's frame origin lies in picture coordinates.
  void draw(const View& view, Point origin, const PixelRect& clip) {
    const Rect box{origin, view.frame().size};
    const PixelRect own = pixelsOf(box);
    if (const auto bg = view.backgroundColor(); bg && bg->alpha > 0) fill(own.intersect(clip), *bg);

    const PixelRect contentClip = view.clipsToBounds() ? clip.intersect(own) : clip;
    const quartz::Image contents = view.layer()->contents();
    if (!contents.empty())
      drawImage(contents, contentRect(view.contentMode(), {double(contents.width), double(contents.height)}, box),
                contentClip);

    const Point inner{origin.x - view.bounds().origin.x, origin.y - view.bounds().origin.y};
    for (const auto& sub : view.subviews()) {
      const Rect f = sub->frame();
      draw(*sub, {inner.x + f.origin.x, inner.y + f.origin.y}, contentClip);
    }
  }

 private:
  void fill(const PixelRect& r, const Color& c) {
    for (long y = r.y0; y < r.y1; ++y)
      for (long x = r.x0; x < r.x1; ++x) {
        auto& p = out_.pixels[std::size_t(y) * out_.width + x];
        p = blend(p, c);
      }
  }

  // Nearest-neighbour sampling of `image` stretched over `dest`.
  void drawImage(const quartz::Image& image, const Rect& dest, const PixelRect& clip) {
    if (dest.size.width <= 0 || dest.size.height <= 0) return;
    const PixelRect r = pixelsOf(dest).intersect(clip);
    const double sx = image.width / dest.size.width;
    const double sy = image.height / dest.size.height;
    for (long y = r.y0; y < r.y1; ++y) {
      const long iy = std::clamp<long>(long((y + 0.5 - dest.origin.y) * sy), 0, image.height - 1);
      for (long x = r.x0; x < r.x1; ++x) {
        const long ix = std::clamp<long>(long((x + 0.5 - dest.origin.x) * sx), 0, image.width - 1);
        out_.pixels[std::size_t(y) * out_.width + x] =
            image.pixels[std::size_t(iy) * image.width + ix] & 0xFFFFFF;
      }
    }
  }

  quartz::Image& out_;
};

}  // namespace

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
  quartz::Image out;
  out.width = std::max(0, int(root.bounds().size.width));
  out.height = std::max(0, int(root.bounds().size.height));
  out.pixels.assign(std::size_t(out.width) * out.height, 0);
  if (out.empty()) return out;
  // The root is drawn at the picture's origin whatever its own frame origin.
  Renderer(out).draw(root, {0, 0}, PixelRect{0, 0, out.width, out.height});
  return out;
}

}  // namespace platform::uikit
