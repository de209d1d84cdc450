#pragma once
// A media: a stream address with option texts, to be set on a player.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"

namespace platform::vlc {

class MediaBackend;

class Media {
 public:
  // None when no media can be made from the address (an empty one never reaches libVLC).
  static std::shared_ptr<Media> mediaWithURL(const foundation::URL& url);

  void addOption(const std::string& option);
  const foundation::URL& url() const { return url_; }
  const std::vector<std::string>& options() const { return options_; }

  // Backend side.
  Media(foundation::URL url, std::unique_ptr<MediaBackend> backend);
  ~Media();
  MediaBackend& backend() const { return *backend_; }

 private:
  foundation::URL url_;
  std::vector<std::string> options_;
  std::unique_ptr<MediaBackend> backend_;
};

}  // namespace platform::vlc
