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

// Which picture a layer holds, without its pixels.
struct ContentsState {
  std::uint64_t generation = 0;  // counts setContents calls
  int width = 0, height = 0;     // 0 x 0 when it holds none
};

class Layer {
 public:
  // Replaces the contents with a copy of the given picture, whose pixels' top byte (e.g. the
  // alpha of libVLC's RV32) is not taken; any thread.
  void setContents(int width, int height, const std::uint32_t* pixels, std::size_t strideInPixels);
  void clearContents();
  Image contents() const;               // a copy; any thread
  std::uint64_t contentsGeneration() const;
  ContentsState contentsState() const;  // any thread

  // Calls `read` with the contents, which no picture replaces until it returns: a reader that
  // only looks needs no copy. Keep it short, the player's thread waits meanwhile. Any thread.
  template <class Read>
  void readContents(Read&& read) const {
    std::lock_guard lock(mutex_);
    read(static_cast<const Image&>(contents_));
  }

 private:
  mutable std::mutex mutex_;
  Image contents_;
  std::uint64_t generation_ = 0;
};

}  // namespace platform::quartz
