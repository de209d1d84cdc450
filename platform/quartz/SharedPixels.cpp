/*
 * Allocates zeroed pixel storage, preferring a memfd that another process can map and falling back
 * to private anonymous memory. Each storage gets a process-wide id.
 */
#include "platform/quartz/SharedPixels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace platform::quartz {

namespace {
// Pre-incremented in the constructor, so the first id is 1 and no two storages share one.
std::atomic<std::uint64_t> lastId{0};
}

SharedPixels::SharedPixels(std::size_t count) : count_(count), id_(++lastId) {
  // At least one pixel is mapped, because mmap rejects a zero length; the destructor unmaps the
  // same rounded size.
  const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(std::uint32_t);
  void* memory = MAP_FAILED;
  fd_ = ::memfd_create("layer-contents", MFD_CLOEXEC);
  if (fd_ >= 0 && ::ftruncate(fd_, off_t(bytes)) == 0)
    memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  // If memfd creation, sizing or mapping fails, any descriptor is closed and fd_ is set to -1,
  // which fd() reports as private memory.
  if (memory == MAP_FAILED) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
  }
  pixels_ = static_cast<std::uint32_t*>(memory);
}

SharedPixels::~SharedPixels() {
  ::munmap(pixels_, std::max<std::size_t>(count_, 1) * sizeof(std::uint32_t));
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::quartz
