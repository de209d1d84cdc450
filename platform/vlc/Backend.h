#pragma once
// The seam under the media-player layer: libVLC by default, a recording backend in unit tests.
// Players and media take the backend installed when they are made and keep using it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/vlc/MediaBackend.h"
#include "platform/vlc/PlayerBackend.h"

namespace platform::vlc {

class Backend {
 public:
  virtual ~Backend() = default;
  // `options` none: creation without options. Null when no player can be made.
  virtual std::unique_ptr<PlayerBackend> createPlayer(
      const std::optional<std::vector<std::string>>& options) = 0;
  // Never called with an empty address. Null when no media can be made.
  virtual std::unique_ptr<MediaBackend> createMedia(const foundation::URL& url) = 0;
};

// Installs the backend for players and media made from now on; null restores libVLC.
void setBackend(std::shared_ptr<Backend> backend);
void resetBackend();
std::shared_ptr<Backend> currentBackend();

}  // namespace platform::vlc
