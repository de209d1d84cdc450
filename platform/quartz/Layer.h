#pragma once
// A view's backing layer. Its contents are the latest picture drawn into it; a media player
// writes them from its own threads, so they are guarded.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/quartz/SharedPixels.h"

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

// A layer's contents where they lie: width * height pixels, rows tight, in `storage` from its
// start (none when the layer holds no picture).
struct ContentsView {
  int width = 0, height = 0;
  const SharedPixels* storage = nullptr;
  const std::uint32_t* pixels() const { return storage ? storage->data() : nullptr; }
};

class Layer {
 public:
  // Keeps a layer's contents as they are while it lives: a setContents waits meanwhile.
  class Hold {
   public:
    const ContentsView& contents() const { return view_; }

   private:
    friend class Layer;
    explicit Hold(const Layer& layer);
    std::unique_lock<std::mutex> lock_;
    ContentsView view_;
  };

  // Replaces the contents with a copy of the given picture, whose pixels' top byte (e.g. the
  // alpha of libVLC's RV32) is not taken; any thread.
  void setContents(int width, int height, const std::uint32_t* pixels, std::size_t strideInPixels);
  void clearContents();
  Image contents() const;               // a copy; any thread
  std::uint64_t contentsGeneration() const;
  ContentsState contentsState() const;  // any thread

  // The contents without a copy, held until the answer is gone. Keep it short, the player's
  // thread may be waiting. Any thread.
  Hold hold() const { return Hold(*this); }

  // Calls `read` with the contents, held while it runs.
  template <class Read>
  void readContents(Read&& read) const {
    const Hold held = hold();
    read(held.contents());
  }

 private:
  mutable std::mutex mutex_;
  int width_ = 0, height_ = 0;
  std::unique_ptr<SharedPixels> storage_;
  std::uint64_t generation_ = 0;
};

}  // namespace platform::quartz
