// Time from load to the first frame in the drawable, on one loopback HTTP stream in one run:
// the player view (its 0.1 s start delay included) against bare libVLC with the same options.
// A warm-up round first (libVLC's first load in a process pays for loading its plugins), then
// rounds that alternate which side goes first. Prints each round, the medians and the round by
// round ratios. Usage: first_frame_latency [rounds]
#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "RuveDirEvavod/RuveDirEvavodView.h"
#include "bench/support/FirstFrame.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/modules/ModuleContext.h"
#include "platform/vlc/MediaPlayer.h"
#include "platform/vlc/PluginPath.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/TestClip.h"

using namespace platform;
using bench::Clock;
using bench::median;
using bench::Millis;
using ruvedirevavod::RuveDirEvavodView;

namespace {

constexpr auto kTimeout = std::chrono::seconds(15);

double viewFirstFrame(const std::string& address, const std::vector<std::string>& initOptions) {
  auto context = std::make_shared<modules::ModuleContext>();
  auto view = RuveDirEvavodView::create(context);
  view->initOptions = initOptions;
  const auto url = *foundation::URL::fromString(address);
  view->currentURL = url;
  const auto& layer = *view->videoView->layer();
  // A watcher notes the first frame within a fraction of a millisecond, while the main loop runs.
  std::atomic<bool> seen{false};
  Clock::time_point at;
  std::thread watcher([&] {
    const auto giveUp = Clock::now() + kTimeout;
    while (layer.contentsGeneration() == 0 && Clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    at = Clock::now();
    seen = true;
  });
  const auto start = Clock::now();
  view->loadMedia(url, true);
  dispatch::mainQueue().runUntil([&] { return seen.load(); }, kTimeout + std::chrono::seconds(1));
  watcher.join();
  const double ms = layer.contentsGeneration() > 0 ? Millis(at - start).count() : -1;
  view.reset();
  dispatch::mainQueue().reset();
  return ms;
}

// Bare libVLC: the same RV32 callbacks, the first display callback ends the clock.
double bareFirstFrame(const std::string& address, const std::vector<std::string>& initOptions,
                      const std::vector<std::string>& mediaOptions) {
  const auto start = Clock::now();
  vlc::preparePluginSearchPath();
  std::vector<const char*> argv;
  for (const auto& o : initOptions) argv.push_back(o.c_str());
  libvlc_instance_t* instance =
      libvlc_new(static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data());
  if (!instance) return -1;
  libvlc_media_player_t* player = libvlc_media_player_new(instance);
  bench::FirstFrameWatch frame(player);
  libvlc_media_t* media = libvlc_media_new_location(instance, address.c_str());
  for (const auto& o : mediaOptions) libvlc_media_add_option(media, o.c_str());
  libvlc_media_player_set_media(player, media);
  libvlc_media_release(media);
  libvlc_media_player_play(player);
  const double ms = frame.waitMs(start, kTimeout);
  libvlc_media_player_stop(player);
  libvlc_media_player_release(player);
  libvlc_release(instance);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  dispatch::mainQueue().reset();
  const auto clip = testsupport::testClip();
  testsupport::HttpStreamServer server(clip.parent_path());
  server.start();
  const auto address = server.urlFor(clip.filename().string());

  // The view's own defaults when this libVLC accepts them (the RTSP access is a plugin of
  // this build), otherwise no init options, for both sides alike.
  std::vector<std::string> initOptions = RuveDirEvavodView::defaultInitOptions;
  if (!vlc::MediaPlayer::create(initOptions)) initOptions.clear();
  const auto& mediaOptions = RuveDirEvavodView::defaultMediaOptions;
  auto join = [](const std::vector<std::string>& list) {
    std::string s;
    for (const auto& o : list) s += (s.empty() ? "" : " ") + o;
    return s.empty() ? std::string("(none)") : s;
  };
  std::printf("stream: %s\ninit options: %s\nmedia options: %s\n", address.c_str(),
              join(initOptions).c_str(), join(mediaOptions).c_str());

  {
    const double v = viewFirstFrame(address, initOptions);
    const double b = bareFirstFrame(address, initOptions, mediaOptions);
    std::printf("warm-up (not counted): view %.1f ms, bare libVLC %.1f ms\n", v, b);
  }
  std::vector<double> viewMs, bareMs;
  for (int i = 0; i < rounds; ++i) {
    // Alternating which side goes first spreads any warm-cache advantage.
    double v = 0, b = 0;
    if (i % 2 == 0) {
      v = viewFirstFrame(address, initOptions);
      b = bareFirstFrame(address, initOptions, mediaOptions);
    } else {
      b = bareFirstFrame(address, initOptions, mediaOptions);
      v = viewFirstFrame(address, initOptions);
    }
    std::printf("round %d: view %.1f ms, bare libVLC %.1f ms\n", i + 1, v, b);
    if (v < 0 || b < 0) {
      std::printf("no first frame within %lld s\n", static_cast<long long>(kTimeout.count()));
      return 1;
    }
    viewMs.push_back(v);
    bareMs.push_back(b);
  }
  const double mv = median(viewMs), mb = median(bareMs);
  std::printf("median load to first frame: view %.1f ms, bare libVLC %.1f ms\n", mv, mb);
  bench::printPairRatios("view / bare libVLC", viewMs, bareMs);
  // The view starts playback 0.1 s after a load by design.
  std::vector<double> viewLessDelay;
  for (const double v : viewMs) viewLessDelay.push_back(v - 100);
  bench::printPairRatios("view less its 100 ms start delay / bare libVLC", viewLessDelay, bareMs);
  server.stop();
  return 0;
}
