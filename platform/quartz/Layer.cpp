#include "platform/quartz/Layer.h"

namespace platform::quartz {

void Layer::setContents(int width, int height, const std::uint32_t* pixels,
                        std::size_t strideInPixels) {
  std::lock_guard lock(mutex_);
  contents_.width = width;
  contents_.height = height;
  contents_.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto* row = pixels + static_cast<std::size_t>(y) * strideInPixels;
    auto* out = contents_.pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) out[x] = row[x] & 0x00ffffffu;
  }
  ++generation_;
}

void Layer::clearContents() {
  std::lock_guard lock(mutex_);
  contents_ = Image{};
}

Image Layer::contents() const {
  std::lock_guard lock(mutex_);
  return contents_;
}

std::uint64_t Layer::contentsGeneration() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

ContentsState Layer::contentsState() const {
  std::lock_guard lock(mutex_);
  return {generation_, contents_.width, contents_.height};
}

}  // namespace platform::quartz
