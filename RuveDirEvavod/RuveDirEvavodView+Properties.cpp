// Property handling: "url", "paused", "initOptions" and "mediaOptions", with the two player
// operations only these handlers use.
#include <algorithm>

#include "RuveDirEvavod/RuveDirEvavodView.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Strings.h"

namespace ruvedirevavod {

using platform::dispatch::isMainThread;
using platform::dispatch::mainQueue;
using platform::foundation::canonicallyEquivalent;
using platform::foundation::trimmingWhitespaceAndNewlines;

const RuveDirEvavodView::OptionList RuveDirEvavodView::defaultInitOptions{"--rtsp-tcp"};
const RuveDirEvavodView::OptionList RuveDirEvavodView::defaultMediaOptions{":network-caching=200",
                                                                            ":rtsp-caching=200"};

namespace {

// Same length, and canonically equivalent texts position by position; case, white space and
// order count.
bool optionListsEqual(const RuveDirEvavodView::OptionList& a, const RuveDirEvavodView::OptionList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) { return canonicallyEquivalent(x, y); });
}

}  // namespace

void RuveDirEvavodView::updateURL(const std::optional<std::string>& text) {
  if (isDestroyed) return;
  std::optional<URL> url;
  if (text) {
    const std::string trimmed = trimmingWhitespaceAndNewlines(*text);
    // Invalid: any text that is not an RFC 3986 URI reference: inner white space, control or non-ASCII characters, any of " < > \ ^ ` { | }, a second '#', a broken %-escape, a bad IP literal, a port that is not a number up to 65535.
    if (!trimmed.empty()) url = URL::fromString(trimmed);
  }
  if (url) {
    currentURL = *url;
    loadMedia(*url, shouldPlayWhenReady);
    return;
  }
  stopPlayback();
  currentURL.reset();
}

void RuveDirEvavodView::setPaused(bool paused) {
  if (isDestroyed) return;
  shouldPlayWhenReady = !paused;
  if (!paused) {
    const std::uint64_t attemptID = ++resumeAttemptID;  // unsigned: wraps to 0
    if (mediaPlayer) mediaPlayer->play();
    scheduleResumeVerification(attemptID);
    return;
  }
  if (resumeVerificationWorkItem) resumeVerificationWorkItem->cancel();
  resumeVerificationWorkItem.reset();
  if (mediaPlayer) mediaPlayer->pause();
}

void RuveDirEvavodView::updateOptions(const std::optional<OptionList>& list, OptionList RuveDirEvavodView::*which,
                                      const OptionList& defaults) {
  if (isDestroyed) return;
  const OptionList& next = list ? *list : defaults;
  if (optionListsEqual(next, this->*which)) return;
  this->*which = next;
  if (currentURL) recreatePlayer();
}

void RuveDirEvavodView::stopPlayback() {
  shouldPlayWhenReady = false;
  if (resumeVerificationWorkItem) resumeVerificationWorkItem->cancel();
  resumeVerificationWorkItem.reset();

  // The player stays, with its delegate, for the next load.
  auto work = [](RuveDirEvavodView& view) {
    if (!view.mediaPlayer) return;
    view.mediaPlayer->setDrawable(nullptr);
    view.mediaPlayer->stop();
    view.mediaPlayer->setMedia(nullptr);
  };
  if (isMainThread()) {
    work(*this);
    return;
  }
  mainQueue().async([weakView = weakSelf(), work] {
    if (const auto view = weakView.lock()) work(*view);
  });
}

void RuveDirEvavodView::recreatePlayer() {
  if (!currentURL) return;
  // The play intent is read when the work runs; the address now.
  auto work = [url = *currentURL](RuveDirEvavodView& view) {
    if (view.mediaPlayer) {
      view.mediaPlayer->setDrawable(nullptr);
      view.mediaPlayer->stop();
      view.mediaPlayer->setDelegate(nullptr);
    }
    view.mediaPlayer.reset();  // the next load creates a player with the current options
    view.loadMedia(url, view.shouldPlayWhenReady);
  };
  if (isMainThread()) {
    work(*this);
    return;
  }
  mainQueue().async([weakView = weakSelf(), work] {
    if (const auto view = weakView.lock()) work(*view);
  });
}

}  // namespace ruvedirevavod
