// Application lifecycle: the drawable goes away in the background; on return the stream plays on,
// or is loaded afresh after more than 3.0 s away.
#include "RuveDirEvavod/RuveDirEvavodView.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/Application.h"

namespace ruvedirevavod {

using platform::dispatch::mainQueue;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;

namespace {
constexpr double quickResumeLimitSeconds = 3.0;
}  // namespace

void RuveDirEvavodView::installLifecycleObservers() {
  if (!lifecycleObservers.empty()) return;
  using Handler = void (RuveDirEvavodView::*)();
  const std::pair<const char*, Handler> observed[] = {
      {platform::uikit::UIApplicationDidEnterBackgroundNotification, &RuveDirEvavodView::handleDidEnterBackground},
      {platform::uikit::UIApplicationWillEnterForegroundNotification, &RuveDirEvavodView::handleWillEnterForeground},
      {platform::uikit::UIApplicationDidBecomeActiveNotification, &RuveDirEvavodView::handleDidBecomeActive},
  };
  auto& center = NotificationCenter::defaultCenter();
  for (const auto& [name, handler] : observed) {
    // Each block keeps its own weak reference: a registration never keeps the view alive.
    lifecycleObservers.push_back(
        center.addObserver(name, [weakView = weakSelf(), handler](const Notification&) {
          if (const auto view = weakView.lock()) ((*view).*handler)();
        }));
  }
}

void RuveDirEvavodView::removeLifecycleObservers() {
  auto& center = NotificationCenter::defaultCenter();
  for (const auto& token : lifecycleObservers) center.removeObserver(token);
  lifecycleObservers.clear();
}

void RuveDirEvavodView::handleDidEnterBackground() {
  if (isDestroyed) return;
  if (resumeVerificationWorkItem) resumeVerificationWorkItem->cancel();
  resumeVerificationWorkItem.reset();
  if (mediaPlayer) {
    // The player keeps playing its media; it only stops drawing.
    wasPlayingBeforeBackground = mediaPlayer->isPlaying();
    mediaPlayer->setDrawable(nullptr);
  } else {
    wasPlayingBeforeBackground = false;
  }
  lastBackgroundDate = platform::dispatch::wallNow();
}

void RuveDirEvavodView::handleWillEnterForeground() {
  if (isDestroyed) return;
  if (mediaPlayer) mediaPlayer->setDrawable(videoView);
}

void RuveDirEvavodView::handleDidBecomeActive() {
  if (isDestroyed) return;
  if (resumeVerificationWorkItem) resumeVerificationWorkItem->cancel();
  resumeVerificationWorkItem.reset();

  const bool shouldResume = wasPlayingBeforeBackground || shouldPlayWhenReady;
  wasPlayingBeforeBackground = false;
  // Wall clock: the time away includes time the process was suspended; set back, it is negative.
  const double elapsed =
      lastBackgroundDate ? platform::dispatch::secondsBetween(platform::dispatch::wallNow(), *lastBackgroundDate)
                         : 0.0;
  lastBackgroundDate.reset();

  if (mediaPlayer) {
    mediaPlayer->setDrawable(videoView);
    if (!shouldResume) return;
    if (elapsed > quickResumeLimitSeconds) {
      if (currentURL) loadMedia(*currentURL, true);
      return;
    }
    const std::uint64_t attemptID = ++resumeAttemptID;
    mainQueue().async([weakView = weakSelf(), attemptID] { playAndVerify(weakView, attemptID); });
    return;
  }

  if (shouldResume && currentURL) loadMedia(*currentURL, true);
}

}  // namespace ruvedirevavod
