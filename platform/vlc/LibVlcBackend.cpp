#include "platform/vlc/LibVlcBackend.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vlc/DelegateSlot.h"
#include "platform/vlc/LibVlcLog.h"
#include "platform/vlc/PluginPath.h"

namespace platform::vlc {

namespace {

// Receives libVLC's decoded pictures and hands each to the layer set at that moment.
// libVLC's threads touch only this object and the layer, never a view.
//
// Pictures come at the video's visible size through our own memory output (vout/), which the
// player's instance enables with kVisibleSizeOption; libVLC's own would offer the decoder's
// padded surface (320x258 for a 320x240 H.264 video) with the picture scaled into it.
class FrameSink {
 public:
  // Main thread.
  void setLayer(std::shared_ptr<quartz::Layer> layer) {
    std::lock_guard lock(mutex_);
    layer_ = std::move(layer);  // once this returns, no frame reaches the previous layer
  }

  static unsigned format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                         unsigned* pitches, unsigned* lines) {
    return static_cast<FrameSink*>(*opaque)->configure(chroma, width, height, pitches, lines);
  }
  static void cleanup(void*) {}
  static void* lock(void* opaque, void** planes) {
    planes[0] = static_cast<FrameSink*>(opaque)->buffer_.data();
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

  // libVLC's video output thread, before any picture of the new set-up is locked.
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
    return 1;  // one buffer, written by libVLC's converter between a lock and its display
  }

  // The picture's one copy, into the layer (which drops RV32's alpha byte as it copies).
  void present() {
    std::lock_guard lock(mutex_);
    if (layer_) layer_->setContents(width_, height_, buffer_.data(), stride_);
  }

  std::mutex mutex_;  // libVLC's threads and the main thread; never held while calling libVLC
  std::shared_ptr<quartz::Layer> layer_;
  int width_ = 0, height_ = 0;
  std::size_t stride_ = 0;
  std::vector<std::uint32_t> buffer_;  // written by libVLC's converter between lock and display
};

class LibVlcMedia : public MediaBackend {
 public:
  explicit LibVlcMedia(std::string location) : location_(std::move(location)) {}
  void addOption(const std::string& option) override { options_.push_back(option); }

  // Null when libVLC makes none. The instance's log learns the address's password first.
  libvlc_media_t* make(libvlc_instance_t* instance, LibVlcLog& log) const {
    log.addAddress(location_);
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
  LibVlcPlayer(libvlc_instance_t* instance, libvlc_media_player_t* player, std::unique_ptr<LibVlcLog> log)
      : instance_(instance),
        player_(player),
        log_(std::move(log)),
        sink_(std::make_unique<FrameSink>()),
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
    libvlc_media_player_stop(player_);
    libvlc_media_player_release(player_);
    // Waits for the messages in flight; none reaches log_ afterwards, whoever still holds the
    // instance.
    libvlc_log_unset(instance_);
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
    libvlc_media_t* made = source ? source->make(instance_, *log_) : nullptr;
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
  std::unique_ptr<LibVlcLog> log_;  // routed from the instance until the destructor unsets it
  std::unique_ptr<FrameSink> sink_;
  DelegateSlot delegate_;
};

// Enables our memory output at the visible size (declared by the plugin in vout/).
constexpr const char* kVisibleSizeOption = "--vmem-visible";

// libVLC loads its plugins with the first instance and unloads them with the last. One idle
// instance, kept for the life of the process, loads them once: later instances start in a few
// ms, and memory that plugins hold in their statics stays reachable (no false leak reports).
// An instance without an interface runs no thread.
// Returns whether the loaded plugins declare kVisibleSizeOption: libVLC refuses an instance
// given an option that no plugin declares (our plugin missing, or plugins loaded before our
// directory was on the search path).
bool keepPluginsLoaded();

}  // namespace

// Never released; external so that it stays a root for leak checkers.
libvlc_instance_t* pluginAnchor = nullptr;

namespace {
bool keepPluginsLoaded() {
  static std::once_flag once;
  static bool visibleSize = false;
  std::call_once(once, [] {
    const char* const argv[] = {kVisibleSizeOption};
    pluginAnchor = libvlc_new(1, argv);
    visibleSize = pluginAnchor != nullptr;
    if (!pluginAnchor) pluginAnchor = libvlc_new(0, nullptr);
    if (pluginAnchor) routeLibVlcLog(pluginAnchor, *new LibVlcLog(0));  // never freed: nor is the anchor
  });
  return visibleSize;
}
}  // namespace

std::unique_ptr<PlayerBackend> LibVlcBackend::createPlayer(
    const std::optional<std::vector<std::string>>& options) {
  preparePluginSearchPath();
  const bool visibleSize = keepPluginsLoaded();
  // Ahead of the caller's options, which may say otherwise. libVLC's Lua playlist scripts look
  // at every HTTP address with patterns that take quadratic time on a long one, holding the
  // main thread in the stop or media change that waits for them; a stream player needs none.
  std::vector<const char*> argv{"--no-lua"};
  if (options)
    for (const auto& option : *options) argv.push_back(option.c_str());
  if (visibleSize) argv.push_back(kVisibleSizeOption);
  libvlc_instance_t* instance =
      libvlc_new(static_cast<int>(argv.size()), argv.data());
  if (!instance) return nullptr;
  auto log = std::make_unique<LibVlcLog>(libVlcVerbosity(options.value_or(std::vector<std::string>{})));
  routeLibVlcLog(instance, *log);
  libvlc_media_player_t* player = libvlc_media_player_new(instance);
  if (!player) {
    libvlc_log_unset(instance);
    libvlc_release(instance);
    return nullptr;
  }
  return std::make_unique<LibVlcPlayer>(instance, player, std::move(log));
}

std::unique_ptr<MediaBackend> LibVlcBackend::createMedia(const foundation::URL& url) {
  if (url.absoluteString().empty()) return nullptr;
  return std::make_unique<LibVlcMedia>(url.absoluteString());
}

}  // namespace platform::vlc
