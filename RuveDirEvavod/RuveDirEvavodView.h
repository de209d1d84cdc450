#pragma once
// The stream player view: plays one network stream into its drawable subview.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RuveDirEvavod/ResizeMode.h"
#include "RuveDirEvavod/VLCPlayerDrawableView.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/WorkItem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/modules/EventDispatcher.h"
#include "platform/modules/ModuleContext.h"
#include "platform/modules/NativeView.h"
#include "platform/vlc/MediaPlayer.h"
#include "platform/vlc/MediaPlayerDelegate.h"

namespace ruvedirevavod {

class RuveDirEvavodView final : public platform::modules::NativeView,
                                public platform::vlc::MediaPlayerDelegate {
  struct Token {};

 public:
  using OptionList = std::vector<std::string>;
  using URL = platform::foundation::URL;

  static const OptionList defaultInitOptions;
  static const OptionList defaultMediaOptions;

  // Construction with the module context, main thread. Observers are installed once the object
  // is shared, as the last step, before the view is returned.
  static std::shared_ptr<RuveDirEvavodView> create(
      const std::shared_ptr<platform::modules::ModuleContext>& appContext);
  RuveDirEvavodView(Token, const std::shared_ptr<platform::modules::ModuleContext>& appContext);
  // Deallocation: removes the observers, then tears down (any thread).
  ~RuveDirEvavodView() override;

  void layoutSubviews() override;
  std::vector<DispatcherField> dispatcherFields() const override;
  void mediaPlayerTimeChanged(const platform::foundation::Notification& notification) override;

  // Video presentation (main thread).
  void updateResizeMode(const std::optional<std::string>& text);
  void updateAspectRatio(const std::optional<std::string>& text);
  void applyResizeMode();
  void applyAspectRatio();

  // Playback engine.
  void loadMedia(const URL& url, bool play);  // any thread
  static void performLoad(const std::weak_ptr<RuveDirEvavodView>& weakView, const URL& url, bool play);
  std::shared_ptr<platform::vlc::MediaPlayer> makeMediaPlayer();
  void emitError(const std::string& message);
  static void playAndVerify(const std::weak_ptr<RuveDirEvavodView>& weakView, std::uint64_t attemptID);
  void scheduleResumeVerification(std::uint64_t attemptID);
  static void verifyResume(const std::weak_ptr<RuveDirEvavodView>& weakView, std::uint64_t attemptID,
                           const URL& url);

  // Property handling (main thread).
  void updateURL(const std::optional<std::string>& text);
  void setPaused(bool paused);
  void updateOptions(const std::optional<OptionList>& list, OptionList RuveDirEvavodView::*which,
                     const OptionList& defaults);
  void stopPlayback();
  void recreatePlayer();

  // Application lifecycle (main thread).
  void installLifecycleObservers();
  void removeLifecycleObservers();
  void handleDidEnterBackground();
  void handleWillEnterForeground();
  void handleDidBecomeActive();

  void tearDown();

  std::shared_ptr<RuveDirEvavodView> strongSelf();
  std::weak_ptr<RuveDirEvavodView> weakSelf() { return strongSelf(); }

  // Stored fields, in declaration order. Touched on the main thread only (tearDown aside).
  const std::shared_ptr<VLCPlayerDrawableView> videoView;
  const std::shared_ptr<platform::modules::EventDispatcher> onLoad;
  const std::shared_ptr<platform::modules::EventDispatcher> onPlaying;
  const std::shared_ptr<platform::modules::EventDispatcher> onError;
  std::shared_ptr<platform::vlc::MediaPlayer> mediaPlayer;
  std::optional<URL> currentURL;
  OptionList initOptions;
  OptionList mediaOptions;
  bool shouldPlayWhenReady = true;
  std::optional<std::string> desiredAspectRatio;
  ResizeMode desiredResizeMode = ResizeMode::contain;
  bool isDestroyed = false;
  std::vector<std::shared_ptr<platform::foundation::NotificationCenter::Token>> lifecycleObservers;
  bool wasPlayingBeforeBackground = false;
  std::optional<platform::dispatch::WallTime> lastBackgroundDate;
  std::shared_ptr<platform::dispatch::WorkItem> resumeVerificationWorkItem;
  std::uint64_t resumeAttemptID = 0;
};

}  // namespace ruvedirevavod
