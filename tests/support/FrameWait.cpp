#include "tests/support/FrameWait.h"

#include <dirent.h>

#include <chrono>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/URL.h"
#include "platform/vlc/Media.h"

namespace testsupport {

using namespace platform;

std::shared_ptr<vlc::MediaPlayer> startPlayer(const std::string& address,
                                              const std::shared_ptr<uikit::View>& view,
                                              const std::vector<std::string>& initOptions,
                                              const std::vector<std::string>& mediaOptions) {
  auto player = vlc::MediaPlayer::create(initOptions);
  if (!player) return nullptr;
  player->setDrawable(view);
  auto media = vlc::Media::mediaWithURL(*foundation::URL::fromString(address));
  for (const auto& option : mediaOptions) media->addOption(option);
  player->setMedia(media);
  player->play();
  return player;
}

bool waitForFrames(const quartz::Layer& layer, std::uint64_t count, dispatch::Duration timeout) {
  return dispatch::mainQueue().runUntil([&] { return layer.contentsGeneration() >= count; },
                                        timeout);
}

bool waitForPlaybackPastCheck(const quartz::Layer& layer,
                              const std::function<const void*()>& currentMedia,
                              dispatch::Duration timeout, dispatch::Duration settle) {
  const void* media = currentMedia();
  auto since = std::chrono::steady_clock::now();
  auto generation = layer.contentsGeneration();
  return dispatch::mainQueue().runUntil(
      [&] {
        const auto now = std::chrono::steady_clock::now();
        if (currentMedia() != media) {
          media = currentMedia();
          since = now;
          generation = layer.contentsGeneration();
          return false;
        }
        return media != nullptr && now - since >= settle && layer.contentsGeneration() > generation;
      },
      timeout);
}

int threadCount() {
  int n = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
    ::closedir(dir);
  }
  return n;
}

}  // namespace testsupport
