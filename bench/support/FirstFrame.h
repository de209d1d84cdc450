#pragma once
// Shared by the first-frame benchmarks: bare libVLC drawing RV32 into a private buffer through
// video callbacks, with the time of the first display callback.
#include <vlc/vlc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

// Installs the callbacks on a player and notes its first displayed picture. Must outlive the
// player's playback (stop the player before it goes).
class FirstFrameWatch {
 public:
  // RV32 at a fixed size, libVLC scaling to it.
  FirstFrameWatch(libvlc_media_player_t* player, unsigned width, unsigned height)
      : buffer_(std::size_t{width} * height) {
    setCallbacks(player);
    libvlc_video_set_format(player, "RV32", width, height, width * 4);
  }

  // RV32 at the video's own size (rounded up to 16), as the player layer asks for it; hardware
  // surfaces are refused.
  explicit FirstFrameWatch(libvlc_media_player_t* player) {
    setCallbacks(player);
    libvlc_video_set_format_callbacks(
        player,
        [](void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
           unsigned* lines) -> unsigned {
          static const char* const hardware[] = {"VAOP", "VAO0", "VDV0", "VDV2", "VDV4", "VDOR"};
          for (const char* h : hardware)
            if (std::equal(h, h + 4, chroma)) return 0;
          std::copy_n("RV32", 4, chroma);
          const unsigned stride = (*width + 15) / 16 * 16;
          pitches[0] = stride * 4;
          lines[0] = (*height + 15) / 16 * 16;
          static_cast<FirstFrameWatch*>(*opaque)->buffer_.assign(std::size_t{stride} * lines[0], 0);
          return 1;
        },
        nullptr);
  }

  FirstFrameWatch(const FirstFrameWatch&) = delete;
  FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;

  // Milliseconds from `start` to the first display, or -1 when none came within `timeout`.
  double waitMs(Clock::time_point start, Clock::duration timeout) {
    std::unique_lock lock(mutex_);
    if (!shown_.wait_for(lock, timeout, [&] { return done_; })) return -1;
    return Millis(at_ - start).count();
  }

 private:
  void setCallbacks(libvlc_media_player_t* player) {
    libvlc_video_set_callbacks(
        player,
        [](void* opaque, void** planes) -> void* {
          planes[0] = static_cast<FirstFrameWatch*>(opaque)->buffer_.data();
          return nullptr;
        },
        nullptr,
        [](void* opaque, void*) {
          auto* f = static_cast<FirstFrameWatch*>(opaque);
          std::lock_guard lock(f->mutex_);
          if (!f->done_) f->at_ = Clock::now();
          f->done_ = true;
          f->shown_.notify_all();
        },
        this);
  }

  std::mutex mutex_;
  std::condition_variable shown_;
  bool done_ = false;
  Clock::time_point at_;
  std::vector<std::uint32_t> buffer_;
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Round by round ratios a[i] / b[i] of two sides measured in the same rounds: "min median max".
// Pairs share the machine's state of their moment, which a ratio of medians would not.
inline void printPairRatios(const char* label, const std::vector<double>& a,
                            const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  if (ratios.empty()) return;
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("%s: pair ratios min %.2f, median %.2f, max %.2f over %zu rounds\n", label, *lo,
              median(ratios), *hi, ratios.size());
}

}  // namespace bench
