#include "platform/vlc/Backend.h"

#include <mutex>

#include "platform/vlc/LibVlcBackend.h"

namespace platform::vlc {

namespace {
std::mutex backendMutex;
std::shared_ptr<Backend>& installed() {
  static std::shared_ptr<Backend> backend;
  return backend;
}
}  // namespace

void setBackend(std::shared_ptr<Backend> backend) {
  std::lock_guard lock(backendMutex);
  installed() = std::move(backend);
}

void resetBackend() { setBackend(nullptr); }

std::shared_ptr<Backend> currentBackend() {
  std::lock_guard lock(backendMutex);
  if (!installed()) installed() = std::make_shared<LibVlcBackend>();
  return installed();
}

}  // namespace platform::vlc
