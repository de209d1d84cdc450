#include "platform/quartz/Layer.h"

namespace platform::quartz {

Layer::Hold::Hold(const Layer& layer) : lock_(layer.mutex_) {
  if (layer.width_ > 0 && layer.height_ > 0) view_ = {layer.width_, layer.height_, layer.storage_.get()};
}

void Layer::setContents(int width, int height, const std::uint32_t* pixels,
                        std::size_t strideInPixels) {
  std::lock_guard lock(mutex_);
  const std::size_t count = width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) : 0;
  // New storage only for a new size: a reader that maps it (the window) keeps the mapping.
  if (!storage_ || storage_->size() != count) storage_ = std::make_unique<SharedPixels>(count);
  width_ = count ? width : 0;
  height_ = count ? height : 0;
  // Locals, not the members: a store through `out` could alias an int member, which would keep
  // the loop from being vectorised.
  const int w = width_, h = height_;
  std::uint32_t* const data = storage_->data();
  for (int y = 0; y < h; ++y) {
    const auto* row = pixels + static_cast<std::size_t>(y) * strideInPixels;
    auto* out = data + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) out[x] = row[x] & 0x00ffffffu;
  }
  ++generation_;
}

void Layer::clearContents() {
  std::lock_guard lock(mutex_);
  width_ = height_ = 0;
  storage_.reset();
}

Image Layer::contents() const {
  const Hold held = hold();
  const ContentsView& view = held.contents();
  Image image;
  if (!view.storage) return image;
  image.width = view.width;
  image.height = view.height;
  image.pixels.assign(view.pixels(), view.pixels() + std::size_t(view.width) * view.height);
  return image;
}

std::uint64_t Layer::contentsGeneration() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

ContentsState Layer::contentsState() const {
  std::lock_guard lock(mutex_);
  return {generation_, width_, height_};
}

}  // namespace platform::quartz
