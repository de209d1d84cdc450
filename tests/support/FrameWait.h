#pragma once
// Playing a stream into a view through the media-player layer, and waiting for its pictures,
// for the integration tests.
//
// startPlayer(): a layer player on `address` drawing into `view`, created with `initOptions`,
// given its media with `mediaOptions` and started as the player view does; nullptr when libVLC
// refuses the init options.
// waitForFrames(): runs the main queue until the layer has received `count` pictures in all;
// false when `timeout` (real time) passes first.
// waitForPlaybackPastCheck(): runs the main queue until a player view's attempt has outlived
// its video check and draws: the media that `currentMedia` answers (a load sets a new one) has
// stayed in place for `settle` and the layer received a picture meanwhile. A view whose video
// comes later than the check reloads; on a slow machine several attempts may go so, and only
// the one that survives its check shows that the check found video. False when `timeout` (real
// time) passes first.
// threadCount(): the threads of this process now.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/quartz/Layer.h"
#include "platform/uikit/View.h"
#include "platform/vlc/MediaPlayer.h"

namespace testsupport {

std::shared_ptr<platform::vlc::MediaPlayer> startPlayer(
    const std::string& address, const std::shared_ptr<platform::uikit::View>& view,
    const std::vector<std::string>& initOptions, const std::vector<std::string>& mediaOptions);

bool waitForFrames(const platform::quartz::Layer& layer, std::uint64_t count,
                   platform::dispatch::Duration timeout);

bool waitForPlaybackPastCheck(const platform::quartz::Layer& layer,
                              const std::function<const void*()>& currentMedia,
                              platform::dispatch::Duration timeout,
                              platform::dispatch::Duration settle = std::chrono::milliseconds(1200));

int threadCount();

}  // namespace testsupport
