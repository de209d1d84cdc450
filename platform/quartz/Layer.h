#pragma once
// A view's backing layer. Its contents are the latest picture drawn into it; a media player
// writes them from its own threads, so they are guarded.
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::quartz {

// Pixels are 0x00RRGGBB, row-major, width * height of them.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool empty() const { return width <= 0 || height <= 0; }
};

class Layer {
 public:
  // Replaces the contents with a copy of the given picture, whose pixels' top byte (e.g. the
  // alpha of libVLC's RV32) is not taken; any thread.
  void setContents(int width, int height, const std::uint32_t* pixels, std::size_t strideInPixels);
  void clearContents();
  Image contents() const;               // a copy; any thread
  std::uint64_t contentsGeneration() const;  // counts setContents calls

 private:
  mutable std::mutex mutex_;
  Image contents_;
  std::uint64_t generation_ = 0;
};

}  // namespace platform::quartz
