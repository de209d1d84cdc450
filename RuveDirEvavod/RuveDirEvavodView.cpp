/*
 * Creates, lays out and tears down the stream player view. create builds the shared object and
 * only afterwards installs the lifecycle observers. The constructor sets up the black, clipping
 * drawable subview and the default option lists. tearDown, which the destructor also calls, marks
 * the view destroyed, clears the play and background state, cancels the pending check and releases
 * the player on the main thread. Once isDestroyed is set, tearDown does nothing more and the
 * handlers in the other files return early.
 */
#include "RuveDirEvavod/RuveDirEvavodView.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/Color.h"

namespace ruvedirevavod {

using platform::dispatch::isMainThread;
using platform::dispatch::mainQueue;
using platform::uikit::Color;

std::shared_ptr<RuveDirEvavodView> RuveDirEvavodView::create(
    const std::shared_ptr<platform::modules::ModuleContext>& appContext) {
  // Token is private, so only members can construct the view. This funnels construction through
  // create.
  auto view = std::make_shared<RuveDirEvavodView>(Token{}, appContext);
  // The observer blocks need a weak reference, which exists only once the view is shared.
  view->installLifecycleObservers();
  return view;
}

RuveDirEvavodView::RuveDirEvavodView(Token, const std::shared_ptr<platform::modules::ModuleContext>& appContext)
    : NativeView(appContext),
      videoView(std::make_shared<VLCPlayerDrawableView>()),
      onLoad(std::make_shared<platform::modules::EventDispatcher>()),
      onPlaying(std::make_shared<platform::modules::EventDispatcher>()),
      onError(std::make_shared<platform::modules::EventDispatcher>()),
      initOptions(defaultInitOptions),
      mediaOptions(defaultMediaOptions) {
  setBackgroundColor(Color::black());
  setClipsToBounds(true);
  videoView->setBackgroundColor(Color::black());
  videoView->setClipsToBounds(true);
  // Matches contain, the initial desiredResizeMode.
  videoView->setContentMode(platform::uikit::ContentMode::ScaleAspectFit);
  videoView->setAutoresizingMask(platform::uikit::autoresizing::FlexibleWidth |
                                 platform::uikit::autoresizing::FlexibleHeight);
  addSubview(videoView);
}

RuveDirEvavodView::~RuveDirEvavodView() {
  removeLifecycleObservers();
  tearDown();
}

std::shared_ptr<RuveDirEvavodView> RuveDirEvavodView::strongSelf() {
  return std::static_pointer_cast<RuveDirEvavodView>(shared_from_this());
}

void RuveDirEvavodView::layoutSubviews() {
  NativeView::layoutSubviews();
  // The drawable always covers the whole view. The autoresizing mask keeps it sized between
  // layouts.
  videoView->setFrame(bounds());
}

std::vector<platform::modules::NativeView::DispatcherField> RuveDirEvavodView::dispatcherFields() const {
  return {NATIVE_VIEW_DISPATCHER_FIELD(onLoad), NATIVE_VIEW_DISPATCHER_FIELD(onPlaying),
          NATIVE_VIEW_DISPATCHER_FIELD(onError)};
}

// Comes on the player's thread; the view has nothing to do with it.
void RuveDirEvavodView::mediaPlayerTimeChanged(const platform::foundation::Notification&) {}

void RuveDirEvavodView::tearDown() {
  if (isDestroyed) return;
  isDestroyed = true;
  shouldPlayWhenReady = false;
  wasPlayingBeforeBackground = false;
  lastBackgroundDate.reset();

  if (resumeVerificationWorkItem) resumeVerificationWorkItem->cancel();
  resumeVerificationWorkItem.reset();

  removeLifecycleObservers();

  // The player is let go on the main thread only: clear its drawable, stop it, clear its delegate.
  if (isMainThread()) {
    if (mediaPlayer) {
      mediaPlayer->setDrawable(nullptr);
      mediaPlayer->stop();
      mediaPlayer->setDelegate(nullptr);
    }
    mediaPlayer.reset();
  } else if (auto player = std::move(mediaPlayer)) {
    mediaPlayer.reset();
    // sync blocks until the block has run, so capturing the local player by reference stays valid.
    mainQueue().sync([&player] {
      player->setDrawable(nullptr);
      player->stop();
      player->setDelegate(nullptr);
      player.reset();
    });
  }

  currentURL.reset();
}

}  // namespace ruvedirevavod
