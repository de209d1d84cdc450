#pragma once
// The backend side of a media player: what a MediaPlayer forwards its operations to.
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/View.h"
#include "platform/vlc/MediaPlayerDelegate.h"

namespace platform::vlc {

class MediaBackend;

class PlayerBackend {
 public:
  virtual ~PlayerBackend() = default;

  // Main thread. The backend keeps neither the view nor the delegate alive.
  virtual void setDrawable(const std::shared_ptr<uikit::View>& view) = 0;  // nullptr clears
  virtual void setDelegate(const std::weak_ptr<MediaPlayerDelegate>& delegate) = 0;  // empty clears
  virtual void setMedia(MediaBackend* media) = 0;  // nullptr clears; the backend keeps its own hold
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() = 0;
  virtual bool hasVideoOut() = 0;
  virtual void setAspectRatio(const std::optional<std::string>& ratio) = 0;  // none clears
};

}  // namespace platform::vlc
