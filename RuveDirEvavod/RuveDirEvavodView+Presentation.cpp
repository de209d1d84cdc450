// Video presentation: how the picture fits the drawable and which aspect ratio the player forces.
#include "RuveDirEvavod/RuveDirEvavodView.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Strings.h"

namespace ruvedirevavod {

using platform::dispatch::mainQueue;

void RuveDirEvavodView::updateResizeMode(const std::optional<std::string>& text) {
  if (isDestroyed) return;
  desiredResizeMode = parseResizeMode(text);
  applyResizeMode();
}

void RuveDirEvavodView::applyResizeMode() {
  // Holds the view until it has run; reads the mode when it runs, so the newest one wins.
  mainQueue().async([self = strongSelf()] {
    self->videoView->setContentMode(contentModeFor(self->desiredResizeMode));
  });
}

void RuveDirEvavodView::updateAspectRatio(const std::optional<std::string>& text) {
  if (isDestroyed) return;
  std::optional<std::string> ratio;
  if (text) {
    std::string trimmed = platform::foundation::trimmingWhitespaceAndNewlines(*text);
    if (!trimmed.empty()) ratio = std::move(trimmed);
  }
  desiredAspectRatio = std::move(ratio);
  applyAspectRatio();
}

void RuveDirEvavodView::applyAspectRatio() {
  if (!mediaPlayer) return;  // the next load applies it
  // Acts on the player of this moment, even if the view has replaced it by the time it runs.
  mainQueue().async([self = strongSelf(), player = mediaPlayer] {
    const auto& ratio = self->desiredAspectRatio;
    player->setVideoAspectRatio(ratio && !ratio->empty() ? ratio : std::nullopt);
  });
}

}  // namespace ruvedirevavod
