#pragma once
// Pixel storage that another process (a display server) can map: a memfd when the system has
// them, else private memory. Zeroed when made; the owner guards its use.
#include <cstddef>
#include <cstdint>

namespace platform::quartz {

class SharedPixels {
 public:
  explicit SharedPixels(std::size_t count);  // `count` pixels; throws std::bad_alloc
  ~SharedPixels();
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  std::uint32_t* data() { return pixels_; }
  const std::uint32_t* data() const { return pixels_; }
  std::size_t size() const { return count_; }
  // The memfd that holds the pixels, -1 when they are private.
  int fd() const { return fd_; }
  // Unique within the process: a new storage never takes a dead one's id.
  std::uint64_t id() const { return id_; }

 private:
  std::uint32_t* pixels_ = nullptr;
  std::size_t count_ = 0;
  int fd_ = -1;
  std::uint64_t id_ = 0;
};

}  // namespace platform::quartz
