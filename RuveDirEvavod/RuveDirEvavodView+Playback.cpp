// The playback engine: loads, the delayed start, the resume check and its reload loop, errors.
#include "RuveDirEvavod/RuveDirEvavodView.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/vlc/Media.h"

namespace ruvedirevavod {

using platform::dispatch::isMainThread;
using platform::dispatch::mainQueue;
using platform::dispatch::seconds;
using platform::dispatch::WorkItem;

namespace {
// The gap between a load and its first play call.
constexpr auto startDelay = seconds(0.1);
// How long after a play call the resume check looks for video output.
constexpr auto verificationDelay = seconds(0.7);
constexpr const char* playerCreationError = "Failed to create VLC player";
}  // namespace

// On the main thread the load runs at once. From other threads it is queued with only a weak
// reference, so a view released in the meantime is skipped.
void RuveDirEvavodView::loadMedia(const URL& url, bool play) {
  std::weak_ptr<RuveDirEvavodView> weakView = weakSelf();
  if (isMainThread()) {
    performLoad(weakView, url, play);
    return;
  }
  mainQueue().async([weakView, url, play] { performLoad(weakView, url, play); });
}

void RuveDirEvavodView::performLoad(const std::weak_ptr<RuveDirEvavodView>& weakView, const URL& url,
                                    bool play) {
  const auto self = weakView.lock();
  if (!self) return;

  if (self->resumeVerificationWorkItem) self->resumeVerificationWorkItem->cancel();
  self->resumeVerificationWorkItem.reset();

  // A new ID makes older pending checks stale, because verifyResume returns when its ID differs
  // from the current one.
  const std::uint64_t attemptID = ++self->resumeAttemptID;  // unsigned: wraps to 0

  // A playing player is stopped before the media is swapped. The player object itself is reused.
  if (self->mediaPlayer && self->mediaPlayer->isPlaying()) self->mediaPlayer->stop();

  // A player is created only when none exists. recreatePlayer clears the field so the next load
  // picks up new init options.
  if (!self->mediaPlayer) {
    self->mediaPlayer = self->makeMediaPlayer();
    if (!self->mediaPlayer) {
      // On failure the play intent is cleared and no play is scheduled.
      self->emitError(playerCreationError);
      return;
    }
  }
  const auto& player = self->mediaPlayer;
  player->setDrawable(self->videoView);

  const auto media = platform::vlc::Media::mediaWithURL(url);
  if (media) {
    // Media options are added only to media that was created, but setMedia receives the result
    // either way.
    for (const auto& option : self->mediaOptions) media->addOption(option);
  }
  player->setMedia(media);

  // These run after setMedia, so their queued work reaches the player that now holds the new
  // media.
  self->applyAspectRatio();
  self->applyResizeMode();

  if (play) {
    // The attempt ID travels with the delayed play. A load in between makes the later check stale.
    mainQueue().asyncAfter(startDelay, [weakView, attemptID] { playAndVerify(weakView, attemptID); });
  }
}

std::shared_ptr<platform::vlc::MediaPlayer> RuveDirEvavodView::makeMediaPlayer() {
  // With an empty list the player is created with no options at all.
  auto player = initOptions.empty() ? platform::vlc::MediaPlayer::create()
                                    : platform::vlc::MediaPlayer::create(initOptions);
  if (!player) return nullptr;
  player->setDrawable(videoView);
  player->setDelegate(strongSelf());
  return player;
}

void RuveDirEvavodView::emitError(const std::string& message) {
  shouldPlayWhenReady = false;
  platform::modules::EventPayload payload = {{"message", message}};
  // The URL is added only while there is a current address.
  if (currentURL) payload["url"] = currentURL->absoluteString();
  // A later turn, holding the view until the send has run.
  mainQueue().async([self = strongSelf(), payload = std::move(payload)] { (*self->onError)(payload); });
}

void RuveDirEvavodView::playAndVerify(const std::weak_ptr<RuveDirEvavodView>& weakView,
                                      std::uint64_t attemptID) {
  const auto self = weakView.lock();
  if (!self || self->isDestroyed) return;
  if (self->mediaPlayer) self->mediaPlayer->play();
  // The check is scheduled even when no player exists; verifyResume then returns without
  // reloading.
  self->scheduleResumeVerification(attemptID);
}

void RuveDirEvavodView::scheduleResumeVerification(std::uint64_t attemptID) {
  if (resumeVerificationWorkItem) resumeVerificationWorkItem->cancel();
  if (!currentURL) return;
  auto check = std::make_shared<WorkItem>(
      [weakView = weakSelf(), attemptID, url = *currentURL] { verifyResume(weakView, attemptID, url); });
  resumeVerificationWorkItem = check;
  mainQueue().asyncAfter(verificationDelay, std::move(check));
}

void RuveDirEvavodView::verifyResume(const std::weak_ptr<RuveDirEvavodView>& weakView,
                                     std::uint64_t attemptID, const URL& url) {
  const auto self = weakView.lock();
  if (!self || self->isDestroyed) return;
  if (attemptID != self->resumeAttemptID) return;
  if (!self->mediaPlayer || self->mediaPlayer->hasVideoOut()) return;
  // A player with no video output after the delay is reloaded. If play is still wanted, the reload
  // starts another check about 0.8 s later, and this repeats until video appears or the ID
  // changes.
  self->loadMedia(url, self->shouldPlayWhenReady);
}

}  // namespace ruvedirevavod
