#include "platform/vlc/MediaPlayer.h"

#include "platform/vlc/Backend.h"

namespace platform::vlc {

namespace {
std::shared_ptr<MediaPlayer> make(const std::optional<std::vector<std::string>>& options) {
  auto backend = currentBackend()->createPlayer(options);
  if (!backend) return nullptr;
  return std::make_shared<MediaPlayer>(std::move(backend));
}
}  // namespace

std::shared_ptr<MediaPlayer> MediaPlayer::create() { return make(std::nullopt); }

std::shared_ptr<MediaPlayer> MediaPlayer::create(const std::vector<std::string>& options) {
  return make(options);
}

MediaPlayer::MediaPlayer(std::unique_ptr<PlayerBackend> backend) : backend_(std::move(backend)) {}

// The backend goes first: it stops frames and notifications before the media is let go.
MediaPlayer::~MediaPlayer() { backend_.reset(); }

void MediaPlayer::setDrawable(const std::shared_ptr<uikit::View>& view) {
  drawable_ = view;
  backend_->setDrawable(view);
}

void MediaPlayer::setDelegate(const std::shared_ptr<MediaPlayerDelegate>& delegate) {
  delegate_ = delegate;
  backend_->setDelegate(delegate);
}

std::shared_ptr<MediaPlayerDelegate> MediaPlayer::delegate() const { return delegate_.lock(); }

void MediaPlayer::setMedia(const std::shared_ptr<Media>& media) {
  backend_->setMedia(media ? &media->backend() : nullptr);
  media_ = media;
}

void MediaPlayer::play() { backend_->play(); }
void MediaPlayer::pause() { backend_->pause(); }
void MediaPlayer::stop() { backend_->stop(); }
bool MediaPlayer::isPlaying() const { return backend_->isPlaying(); }
bool MediaPlayer::hasVideoOut() const { return backend_->hasVideoOut(); }

void MediaPlayer::setVideoAspectRatio(const std::optional<std::string>& ratio) {
  backend_->setAspectRatio(ratio);
}

}  // namespace platform::vlc
