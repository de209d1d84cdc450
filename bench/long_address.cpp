// How long the main thread is held by each player operation of the view's load loop on a very
// long address, against the same address at its ordinary length: the load (address parsed,
// player made on the first, media set, play 0.1 s later), the reload 0.8 s later (stop, new
// media) and the teardown 0.8 s after that (drawable cleared, stop, player released). Both
// sides go through this build's player layer over libVLC; rounds alternate the two.
//   long_address [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/FirstFrame.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/View.h"
#include "platform/vlc/Backend.h"
#include "platform/vlc/Media.h"
#include "platform/vlc/MediaPlayer.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/TestClip.h"

using bench::Clock;
using bench::median;
using bench::Millis;
using namespace platform;
using namespace std::chrono_literals;

namespace {

struct Times {
  double load = 0, reload = 0, teardown = 0;
};

template <class F>
double timed(F&& f) {
  const auto start = Clock::now();
  f();
  return Millis(Clock::now() - start).count();
}

std::shared_ptr<vlc::Media> mediaFor(const std::string& text) {
  auto url = foundation::URL::fromString(foundation::trimmingWhitespaceAndNewlines(text));
  if (!url) return nullptr;
  auto media = vlc::Media::mediaWithURL(*url);
  media->addOption(":network-caching=200");
  media->addOption(":rtsp-caching=200");
  return media;
}

Times round(const std::string& address) {
  Times t;
  auto view = std::make_shared<uikit::View>();
  std::shared_ptr<vlc::MediaPlayer> player;
  auto load = [&] {
    if (!player) {
      player = vlc::MediaPlayer::create({"--rtsp-tcp"});
      player->setDrawable(view);
    }
    if (player->isPlaying()) player->stop();
    player->setDrawable(view);
    player->setMedia(mediaFor(address));
  };
  t.load = timed(load);
  dispatch::mainQueue().runFor(100ms);
  t.load += timed([&] { player->play(); });
  dispatch::mainQueue().runFor(700ms);
  t.reload = timed(load);
  dispatch::mainQueue().runFor(100ms);
  t.reload += timed([&] { player->play(); });
  dispatch::mainQueue().runFor(700ms);
  t.teardown = timed([&] {
    player->setDrawable(nullptr);
    player->stop();
    player.reset();
  });
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  vlc::resetBackend();
  testsupport::HttpStreamServer http(testsupport::testClip().parent_path());
  http.start();
  const std::string clip = http.urlFor(testsupport::testClip().filename().string()) + "?q=";
  const std::string closedRtsp =
      "rtsp://127.0.0.1:" + std::to_string(testsupport::HttpStreamServer::closedPort()) + "/stream?q=";

  struct Case {
    const char* name;
    std::string base;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"http clip, 16 KiB", clip, 16u << 10},    {"http clip, 64 KiB", clip, 64u << 10},
      {"http clip, 256 KiB", clip, 256u << 10},  {"http clip, 1 MiB", clip, 1u << 20},
      {"rtsp closed, 64 KiB", closedRtsp, 64u << 10}, {"rtsp closed, 1 MiB", closedRtsp, 1u << 20},
  };
  round(clip);  // warm-up: plugins loaded, clip cached
  std::printf("%-22s %26s %26s %26s\n", "main thread held, ms", "load (ordinary / long)",
              "reload (ordinary / long)", "teardown (ordinary / long)");
  for (const auto& c : cases) {
    std::string longAddress = c.base;
    longAddress.append(c.length - longAddress.size(), 'a');
    std::vector<double> load[2], reload[2], teardown[2];
    for (int r = 0; r < rounds; ++r) {
      for (int side = 0; side < 2; ++side) {
        const Times t = round(side == 0 ? c.base + "a" : longAddress);
        load[side].push_back(t.load);
        reload[side].push_back(t.reload);
        teardown[side].push_back(t.teardown);
      }
    }
    std::printf("%-22s %12.1f / %11.1f %12.1f / %11.1f %12.1f / %11.1f\n", c.name, median(load[0]),
                median(load[1]), median(reload[0]), median(reload[1]), median(teardown[0]),
                median(teardown[1]));
  }
  return 0;
}
