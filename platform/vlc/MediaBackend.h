#pragma once
// The backend side of a media.
#include <string>

namespace platform::vlc {

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  virtual void addOption(const std::string& option) = 0;
};

}  // namespace platform::vlc
