#include "platform/vlc/LibVlcBackend.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/vlc/DelegateSlot.h"
#include "platform/vlc/LibVlcLog.h"
#include "platform/vlc/PluginPath.h"

namespace platform::vlc {

namespace {

// Receives libVLC's decoded pictures and hands each to the layer set at that moment.
// libVLC's threads touch only this object and the layer, never a view.
//
// libVLC 3 sets the pictures up at the decoder's surface size (a 320x240 H.264 video comes as
// 320x258) and scales the visible picture into it, without saying the visible size. That size
// is asked of libVLC on the main queue (never from its own threads) once pictures come; libVLC
// knows it a picture or two after its video output starts. From then on pictures are resampled
// back to it.
class FrameSink : public std::enable_shared_from_this<FrameSink> {
 public:
  explicit FrameSink(libvlc_media_player_t* player) : player_(player) {}

  // Main thread.
  void setLayer(std::shared_ptr<quartz::Layer> layer) {
    std::lock_guard lock(mutex_);
    layer_ = std::move(layer);  // once this returns, no frame reaches the previous layer
  }

  // Any thread; after this no size query reaches the player.
  void forgetPlayer() {
    std::lock_guard lock(playerMutex_);
    player_ = nullptr;
  }

  static unsigned format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                         unsigned* pitches, unsigned* lines) {
    return static_cast<FrameSink*>(*opaque)->configure(chroma, width, height, pitches, lines);
  }
  static void cleanup(void* opaque) {}
  static void* lock(void* opaque, void** planes) {
    auto* self = static_cast<FrameSink*>(opaque);
    planes[0] = self->buffer_.data();
    return nullptr;
  }
  static void unlock(void*, void*, void* const*) {}
  static void display(void* opaque, void*) { static_cast<FrameSink*>(opaque)->present(); }

 private:
  static bool isHardwareChroma(const char* chroma) {
    // Opaque surfaces of hardware decoders: refusing them makes the decoder fall back to software.
    static const char* const kHardware[] = {"VDV0", "VDV2", "VDV4", "VDOR", "VAOP", "VAO0",
                                            "ANOP", "MMAL", "DXA9", "DXA0", "DX11", "DX10",
                                            "CVPN", "CVPY", "CVPI", "CVPB", "CVPP"};
    return std::any_of(std::begin(kHardware), std::end(kHardware),
                       [&](const char* h) { return std::memcmp(chroma, h, 4) == 0; });
  }

  unsigned configure(char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                     unsigned* lines) {
    if (isHardwareChroma(chroma) || *width == 0 || *height == 0) return 0;
    std::memcpy(chroma, "RV32", 4);
    // Padded, as converters may write whole aligned rows.
    const unsigned stride = (*width + 15) / 16 * 16;
    pitches[0] = stride * 4;
    lines[0] = (*height + 15) / 16 * 16;
    std::lock_guard lock(mutex_);
    width_ = static_cast<int>(*width);
    height_ = static_cast<int>(*height);
    stride_ = stride;
    buffer_.assign(static_cast<std::size_t>(stride) * lines[0], 0);
    // A new set-up (another media, another size): the visible size is to be learnt again, and
    // answers to earlier queries no longer apply.
    ++setup_;
    visibleWidth_ = width_;
    visibleHeight_ = height_;
    sizeKnown_ = false;
    queryPending_ = false;
    queries_ = 0;
    return 1;
  }

  void present() {
    std::uint64_t askFor = 0;
    {
      std::lock_guard lock(mutex_);
      if (!sizeKnown_ && !queryPending_ && queries_ < kMaxSizeQueries) {
        queryPending_ = true;
        ++queries_;
        askFor = setup_;
      }
      draw();
    }
    if (askFor != 0) {
      // Only queued: this thread must neither call libVLC nor wait for the main thread.
      dispatch::mainQueue().async([weak = weak_from_this(), askFor] {
        if (auto sink = weak.lock()) sink->queryVisibleSize(askFor);
      });
    }
  }

  // Main thread. Holds no lock that libVLC's threads take while it calls libVLC.
  void queryVisibleSize(std::uint64_t setup) {
    unsigned width = 0, height = 0;
    bool answered = false;
    {
      std::lock_guard lock(playerMutex_);
      if (!player_) return;  // the player is going: it draws no more
      answered = libvlc_video_get_size(player_, 0, &width, &height) == 0;
    }
    std::lock_guard lock(mutex_);
    if (setup != setup_) return;  // a later set-up has its own query
    queryPending_ = false;
    // Not known yet (0x0 until the decoder has reported it). The visible picture lies within
    // the surface; any other answer belongs to something else and is not taken.
    if (!answered || width == 0 || height == 0 || width > static_cast<unsigned>(width_) ||
        height > static_cast<unsigned>(height_))
      return;
    visibleWidth_ = static_cast<int>(width);
    visibleHeight_ = static_cast<int>(height);
    sizeKnown_ = true;
  }

  // Under mutex_.
  void draw() {
    if (!layer_) return;  // no drawable: the frame goes nowhere
    // RV32 comes as 0xAARRGGBB with an opaque alpha; the layer holds 0x00RRGGBB.
    if (visibleWidth_ == width_ && visibleHeight_ == height_) {
      for (int y = 0; y < height_; ++y) {
        auto* row = buffer_.data() + static_cast<std::size_t>(y) * stride_;
        for (int x = 0; x < width_; ++x) row[x] &= 0x00ffffffu;
      }
      layer_->setContents(width_, height_, buffer_.data(), stride_);
      return;
    }
    // Nearest neighbour, from the surface's size back to the visible size.
    visible_.resize(static_cast<std::size_t>(visibleWidth_) * visibleHeight_);
    for (int y = 0; y < visibleHeight_; ++y) {
      const auto* source =
          buffer_.data() + static_cast<std::size_t>(y) * height_ / visibleHeight_ * stride_;
      auto* row = visible_.data() + static_cast<std::size_t>(y) * visibleWidth_;
      for (int x = 0; x < visibleWidth_; ++x)
        row[x] = source[static_cast<std::size_t>(x) * width_ / visibleWidth_] & 0x00ffffffu;
    }
    layer_->setContents(visibleWidth_, visibleHeight_, visible_.data(), visibleWidth_);
  }

  // A stream whose size libVLC never learns is not asked about at every picture forever.
  static constexpr int kMaxSizeQueries = 50;

  std::mutex mutex_;  // libVLC's threads and the main thread; never held while calling libVLC
  std::shared_ptr<quartz::Layer> layer_;
  int width_ = 0, height_ = 0;  // the surface libVLC draws into
  std::size_t stride_ = 0;
  std::vector<std::uint32_t> buffer_;
  std::uint64_t setup_ = 0;  // counts set-ups; a query answers for the one it was made in
  int visibleWidth_ = 0, visibleHeight_ = 0;  // the surface's size until libVLC tells
  bool sizeKnown_ = false, queryPending_ = false;
  int queries_ = 0;
  std::vector<std::uint32_t> visible_;

  std::mutex playerMutex_;  // never taken by libVLC's threads
  libvlc_media_player_t* player_;
};

class LibVlcMedia : public MediaBackend {
 public:
  explicit LibVlcMedia(std::string location) : location_(std::move(location)) {}
  void addOption(const std::string& option) override { options_.push_back(option); }

  // Null when libVLC makes none.
  libvlc_media_t* make(libvlc_instance_t* instance) const {
    libvlc_media_t* media = libvlc_media_new_location(instance, location_.c_str());
    if (!media) return nullptr;
    for (const auto& option : options_) libvlc_media_add_option(media, option.c_str());
    return media;
  }

 private:
  std::string location_;
  std::vector<std::string> options_;
};

class LibVlcPlayer : public PlayerBackend {
 public:
  LibVlcPlayer(libvlc_instance_t* instance, libvlc_media_player_t* player)
      : instance_(instance),
        player_(player),
        sink_(std::make_shared<FrameSink>(player)),
        delegate_(this) {
    // Once per player: libVLC ignores callbacks changed while it plays.
    libvlc_video_set_callbacks(player_, &FrameSink::lock, &FrameSink::unlock, &FrameSink::display,
                               sink_.get());
    libvlc_video_set_format_callbacks(player_, &FrameSink::format, &FrameSink::cleanup);
    libvlc_event_attach(libvlc_media_player_event_manager(player_), libvlc_MediaPlayerTimeChanged,
                        &LibVlcPlayer::onTimeChanged, &delegate_);
  }

  ~LibVlcPlayer() override {
    // Detaching waits for a notification in flight; stopping joins the playback threads.
    libvlc_event_detach(libvlc_media_player_event_manager(player_), libvlc_MediaPlayerTimeChanged,
                        &LibVlcPlayer::onTimeChanged, &delegate_);
    sink_->forgetPlayer();  // a size query still queued finds no player
    libvlc_media_player_stop(player_);
    libvlc_media_player_release(player_);
    libvlc_release(instance_);
  }

  void setDrawable(const std::shared_ptr<uikit::View>& view) override {
    sink_->setLayer(view ? view->layer() : nullptr);
  }
  void setDelegate(const std::weak_ptr<MediaPlayerDelegate>& delegate) override {
    delegate_.set(delegate);
  }
  void setMedia(MediaBackend* media) override {
    auto* source = dynamic_cast<LibVlcMedia*>(media);
    libvlc_media_t* made = source ? source->make(instance_) : nullptr;
    libvlc_media_player_set_media(player_, made);  // the player keeps its own reference
    if (made) libvlc_media_release(made);
  }
  void play() override { libvlc_media_player_play(player_); }
  void pause() override { libvlc_media_player_set_pause(player_, 1); }
  void stop() override { libvlc_media_player_stop(player_); }
  bool isPlaying() override { return libvlc_media_player_is_playing(player_) != 0; }
  bool hasVideoOut() override { return libvlc_media_player_has_vout(player_) > 0; }
  void setAspectRatio(const std::optional<std::string>& ratio) override {
    libvlc_video_set_aspect_ratio(player_, ratio ? ratio->c_str() : nullptr);
  }

 private:
  static void onTimeChanged(const libvlc_event_t*, void* opaque) {
    static_cast<DelegateSlot*>(opaque)->notifyTimeChanged();
  }

  libvlc_instance_t* instance_;
  libvlc_media_player_t* player_;
  std::shared_ptr<FrameSink> sink_;
  DelegateSlot delegate_;
};

// libVLC loads its plugins with the first instance and unloads them with the last. One idle
// instance, kept for the life of the process, loads them once: later instances start in a few
// ms, and memory that plugins hold in their statics stays reachable (no false leak reports).
// An instance without an interface runs no thread.
void keepPluginsLoaded();

}  // namespace

// Never released; external so that it stays a root for leak checkers.
libvlc_instance_t* pluginAnchor = nullptr;

namespace {
void keepPluginsLoaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    pluginAnchor = libvlc_new(0, nullptr);
    if (pluginAnchor) routeLibVlcLog(pluginAnchor, 0);
  });
}
}  // namespace

std::unique_ptr<PlayerBackend> LibVlcBackend::createPlayer(
    const std::optional<std::vector<std::string>>& options) {
  preparePluginSearchPath();
  keepPluginsLoaded();
  // Ahead of the caller's options, which may say otherwise. libVLC's Lua playlist scripts look
  // at every HTTP address with patterns that take quadratic time on a long one, holding the
  // main thread in the stop or media change that waits for them; a stream player needs none.
  std::vector<const char*> argv{"--no-lua"};
  if (options)
    for (const auto& option : *options) argv.push_back(option.c_str());
  libvlc_instance_t* instance =
      libvlc_new(static_cast<int>(argv.size()), argv.data());
  if (!instance) return nullptr;
  routeLibVlcLog(instance, libVlcVerbosity(options.value_or(std::vector<std::string>{})));
  libvlc_media_player_t* player = libvlc_media_player_new(instance);
  if (!player) {
    libvlc_release(instance);
    return nullptr;
  }
  return std::make_unique<LibVlcPlayer>(instance, player);
}

std::unique_ptr<MediaBackend> LibVlcBackend::createMedia(const foundation::URL& url) {
  if (url.absoluteString().empty()) return nullptr;
  return std::make_unique<LibVlcMedia>(url.absoluteString());
}

}  // namespace platform::vlc
