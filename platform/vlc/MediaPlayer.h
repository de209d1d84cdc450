#pragma once
// A media player. Main thread only, except the delegate's notifications, which come on the
// player's own threads. It holds neither its drawable nor its delegate.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/View.h"
#include "platform/vlc/Media.h"
#include "platform/vlc/MediaPlayerDelegate.h"

namespace platform::vlc {

class PlayerBackend;

class MediaPlayer : public std::enable_shared_from_this<MediaPlayer> {
 public:
  // None when no player can be made (libVLC refuses the options).
  static std::shared_ptr<MediaPlayer> create();
  static std::shared_ptr<MediaPlayer> create(const std::vector<std::string>& options);

  // Frames go to the view's layer from now on; nullptr clears it.
  void setDrawable(const std::shared_ptr<uikit::View>& view);
  std::shared_ptr<uikit::View> drawable() const { return drawable_.lock(); }
  void setDelegate(const std::shared_ptr<MediaPlayerDelegate>& delegate);  // nullptr clears
  std::shared_ptr<MediaPlayerDelegate> delegate() const;

  void setMedia(const std::shared_ptr<Media>& media);  // nullptr clears
  std::shared_ptr<Media> media() const { return media_; }

  void play();
  void pause();
  void stop();
  bool isPlaying() const;
  bool hasVideoOut() const;
  void setVideoAspectRatio(const std::optional<std::string>& ratio);  // none clears

  explicit MediaPlayer(std::unique_ptr<PlayerBackend> backend);
  ~MediaPlayer();

 private:
  std::unique_ptr<PlayerBackend> backend_;
  std::weak_ptr<uikit::View> drawable_;
  std::weak_ptr<MediaPlayerDelegate> delegate_;
  std::shared_ptr<Media> media_;
};

}  // namespace platform::vlc
