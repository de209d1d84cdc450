#pragma once
// The production backend: one libVLC instance per player, frames drawn through libVLC's video
// callbacks (RV32) into the layer of whatever drawable is set at that moment.
#include "platform/vlc/Backend.h"

namespace platform::vlc {

class LibVlcBackend : public Backend {
 public:
  std::unique_ptr<PlayerBackend> createPlayer(
      const std::optional<std::vector<std::string>>& options) override;
  // The libVLC media is made when the media is set on a player, with that player's instance;
  // options added before then apply to it.
  std::unique_ptr<MediaBackend> createMedia(const foundation::URL& url) override;
};

}  // namespace platform::vlc
