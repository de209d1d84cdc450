#include "platform/vlc/Media.h"

#include "platform/vlc/Backend.h"

namespace platform::vlc {

std::shared_ptr<Media> Media::mediaWithURL(const foundation::URL& url) {
  if (url.absoluteString().empty()) return nullptr;  // libVLC crashes on an empty location
  auto backend = currentBackend()->createMedia(url);
  if (!backend) return nullptr;
  return std::make_shared<Media>(url, std::move(backend));
}

Media::Media(foundation::URL url, std::unique_ptr<MediaBackend> backend)
    : url_(std::move(url)), backend_(std::move(backend)) {}

Media::~Media() = default;

void Media::addOption(const std::string& option) {
  options_.push_back(option);
  backend_->addOption(option);
}

}  // namespace platform::vlc
