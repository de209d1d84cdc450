// Time from play to the first frame of one clip (320x240 H.264, 25 fps, a key frame each second)
// served on 127.0.0.1, in one run:
//   - the media-player layer (as the player view plays: "--rtsp-tcp", 200 ms caching) and bare
//     libVLC with the same options, both drawing RV32 at the video's own size;
//   - bare libVLC with options that shorten the first picture: one decoder thread, less caching;
//   - libVLC with this build's RTSP access, over TCP ("--rtsp-tcp") and over UDP;
//   - libVLC with its own HTTP access, the same clip file served over HTTP;
//   - FFmpeg (libavformat + libavcodec) reading the same RTSP stream over TCP to its first
//     decoded frame, without and with avformat_find_stream_info (which ffplay calls).
// libVLC shows a frame only after its buffering delay (":network-caching"), so its rows are run
// with the default 200 ms and with 0. A warm-up round first, then rounds that run the rows in
// turn, forwards and backwards alternately. Prints every round, the medians, and each row's round
// by round ratios to bare libVLC at the view's options.
//   rtsp_first_frame [rounds]
#include <vlc/vlc.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <atomic>
#include <thread>

#include "bench/support/FirstFrame.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/View.h"
#include "platform/vlc/Media.h"
#include "platform/vlc/MediaPlayer.h"
#include "platform/vlc/PluginPath.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/RtspServer.h"

using bench::Clock;
using bench::median;
using bench::Millis;

namespace {

constexpr auto kTimeout = std::chrono::seconds(15);

// libVLC: instance, player and media are made first; the clock runs from play to the first
// display callback. RV32 at the video's own size, as the layer asks for it.
double libvlcFirstFrame(const std::string& address, std::vector<const char*> initOptions,
                        int networkCaching) {
  libvlc_instance_t* instance =
      libvlc_new(static_cast<int>(initOptions.size()), initOptions.data());
  if (!instance) return -1;
  libvlc_media_t* media = libvlc_media_new_location(instance, address.c_str());
  const std::string caching = ":network-caching=" + std::to_string(networkCaching);
  libvlc_media_add_option(media, caching.c_str());
  libvlc_media_add_option(media, ":rtsp-caching=200");
  libvlc_media_player_t* player = libvlc_media_player_new_from_media(media);
  libvlc_media_release(media);
  bench::FirstFrameWatch frame(player);
  const auto start = Clock::now();
  libvlc_media_player_play(player);
  const double ms = frame.waitMs(start, kTimeout);
  libvlc_media_player_stop(player);
  libvlc_media_player_release(player);
  libvlc_release(instance);
  return ms;
}

// The media-player layer: player and media made first; the clock runs from play to the first
// picture in the drawable's layer, noted by a watcher while the main queue runs.
double layerFirstFrame(const std::string& address) {
  using namespace platform;
  auto player = vlc::MediaPlayer::create({"--rtsp-tcp"});
  if (!player) return -1;
  auto view = std::make_shared<uikit::View>();
  player->setDrawable(view);
  auto media = vlc::Media::mediaWithURL(*foundation::URL::fromString(address));
  media->addOption(":network-caching=200");
  media->addOption(":rtsp-caching=200");
  player->setMedia(media);
  const auto& layer = *view->layer();
  std::atomic<bool> seen{false};
  Clock::time_point at;
  const auto start = Clock::now();
  std::thread watcher([&] {
    while (layer.contentsGeneration() == 0 && Clock::now() - start < kTimeout)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    at = Clock::now();
    seen = true;
  });
  player->play();
  dispatch::mainQueue().runUntil([&] { return seen.load(); }, kTimeout + std::chrono::seconds(1));
  watcher.join();
  const double ms = layer.contentsGeneration() > 0 ? Millis(at - start).count() : -1;
  player->stop();
  player.reset();
  dispatch::mainQueue().reset();
  return ms;
}

// FFmpeg: the clock runs from avformat_open_input to the first frame out of the decoder.
double ffmpegFirstFrame(const std::string& address, bool probe) {
  const auto start = Clock::now();
  AVFormatContext* ctx = nullptr;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "rtsp_transport", "tcp", 0);
  int ret = avformat_open_input(&ctx, address.c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (ret < 0) return -1;
  double ms = -1;
  const AVCodec* codec = nullptr;
  AVCodecContext* dec = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int index = -1;
  if (probe && avformat_find_stream_info(ctx, nullptr) < 0) goto done;
  index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0) goto done;
  dec = avcodec_alloc_context3(codec);
  if (!dec || avcodec_parameters_to_context(dec, ctx->streams[index]->codecpar) < 0 ||
      avcodec_open2(dec, codec, nullptr) < 0)
    goto done;
  while (Clock::now() - start < kTimeout && av_read_frame(ctx, pkt) >= 0) {
    const bool video = pkt->stream_index == index;
    if (video) avcodec_send_packet(dec, pkt);
    av_packet_unref(pkt);
    if (video && avcodec_receive_frame(dec, frame) == 0) {
      ms = Millis(Clock::now() - start).count();
      break;
    }
  }
done:
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  avformat_close_input(&ctx);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  av_log_set_level(AV_LOG_ERROR);
  platform::vlc::preparePluginSearchPath();

  testsupport::RtspServer rtsp;  // allows TCP and UDP
  rtsp.start();
  testsupport::HttpStreamServer http(rtsp.videoClip().parent_path());
  http.start();
  const std::string rtspAddress = rtsp.url();
  const std::string httpAddress = http.urlFor(rtsp.videoClip().filename().string());
  std::printf("clip: %s\nRTSP: %s\nHTTP: %s\n", rtsp.videoClip().c_str(), rtspAddress.c_str(),
              httpAddress.c_str());

  struct Row {
    const char* name;
    std::function<double()> run;
    std::vector<double> ms = {};
  };
  // The first row is the base of the ratios.
  std::vector<Row> rows = {
      {"libVLC RTSP/TCP, this access, caching 200 ms",
       [&] { return libvlcFirstFrame(rtspAddress, {"--rtsp-tcp"}, 200); }},
      {"layer player RTSP/TCP, caching 200 ms", [&] { return layerFirstFrame(rtspAddress); }},
      {"libVLC RTSP/TCP, caching 200 ms, --avcodec-threads=1",
       [&] { return libvlcFirstFrame(rtspAddress, {"--rtsp-tcp", "--avcodec-threads=1"}, 200); }},
      {"libVLC RTSP/TCP, caching 100 ms",
       [&] { return libvlcFirstFrame(rtspAddress, {"--rtsp-tcp"}, 100); }},
      {"libVLC RTSP/UDP, this access, caching 200 ms",
       [&] { return libvlcFirstFrame(rtspAddress, {}, 200); }},
      {"libVLC HTTP, libVLC's access, caching 200 ms",
       [&] { return libvlcFirstFrame(httpAddress, {"--rtsp-tcp"}, 200); }},
      {"libVLC RTSP/TCP, this access, caching 0",
       [&] { return libvlcFirstFrame(rtspAddress, {"--rtsp-tcp"}, 0); }},
      {"libVLC HTTP, libVLC's access, caching 0",
       [&] { return libvlcFirstFrame(httpAddress, {"--rtsp-tcp"}, 0); }},
      {"FFmpeg RTSP/TCP, no stream probing", [&] { return ffmpegFirstFrame(rtspAddress, false); }},
      {"FFmpeg RTSP/TCP, avformat_find_stream_info",
       [&] { return ffmpegFirstFrame(rtspAddress, true); }},
  };

  // The first load of a process pays for loading libVLC's plugins and FFmpeg's set-up.
  std::printf("warm-up (not counted):");
  for (auto& row : rows) std::printf(" %.0f", row.run());
  std::printf(" ms\n");
  // Rounds interleave the rows so that drifts of the machine touch all of them alike, in turn
  // forwards and backwards so that no row always follows the same one.
  for (int i = 0; i < rounds; ++i) {
    std::vector<double> round(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const std::size_t r = i % 2 == 0 ? k : rows.size() - 1 - k;
      round[r] = rows[r].run();
      if (round[r] < 0) {
        std::printf("%s: no first frame within %lld s\n", rows[r].name,
                    static_cast<long long>(kTimeout.count()));
        return 1;
      }
      rows[r].ms.push_back(round[r]);
    }
    std::printf("round %d%s:", i + 1, i % 2 == 0 ? "" : " (backwards)");
    for (const double ms : round) std::printf(" %.0f", ms);
    std::printf(" ms\n");
  }
  std::printf("median play to first frame over %d rounds:\n", rounds);
  for (const auto& row : rows) {
    const auto [lo, hi] = std::minmax_element(row.ms.begin(), row.ms.end());
    std::printf("  %-52s %7.1f ms  (min %.1f, max %.1f)\n", row.name, median(row.ms), *lo, *hi);
  }
  std::printf("round by round, each row against \"%s\":\n", rows.front().name);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string label = std::string("  ") + rows[r].name;
    bench::printPairRatios(label.c_str(), rows[r].ms, rows.front().ms);
  }
  std::printf(
      "RTSP arrives in real time, so libVLC's buffering delay passes in wall time before the\n"
      "first picture; the HTTP file arrives at once. FFmpeg shows no buffering.\n");
  http.stop();
  rtsp.stop();
  return 0;
}
