// Time from play to the first frame of one clip (320x240 H.264, 25 fps, a key frame each second)
// served on 127.0.0.1, in one run:
//   - libVLC with this build's RTSP access, over TCP ("--rtsp-tcp") and over UDP;
//   - libVLC with its own HTTP access, the same clip file served over HTTP;
//   - FFmpeg (libavformat + libavcodec) reading the same RTSP stream over TCP to its first
//     decoded frame, without and with avformat_find_stream_info (which ffplay calls).
// libVLC shows a frame only after its buffering delay (":network-caching"), so its rows are run
// with the default 200 ms and with 0. Prints every round and the medians.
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

#include "bench/support/FirstFrame.h"
#include "platform/vlc/PluginPath.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/RtspServer.h"

using bench::Clock;
using bench::median;
using bench::Millis;

namespace {

constexpr auto kTimeout = std::chrono::seconds(15);

// libVLC: instance, player and media are made first; the clock runs from play to the first
// display callback.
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
  bench::FirstFrameWatch frame(player, 320, 240);
  const auto start = Clock::now();
  libvlc_media_player_play(player);
  const double ms = frame.waitMs(start, kTimeout);
  libvlc_media_player_stop(player);
  libvlc_media_player_release(player);
  libvlc_release(instance);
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
  std::vector<Row> rows = {
      {"libVLC RTSP/TCP, this access, caching 200 ms",
       [&] { return libvlcFirstFrame(rtspAddress, {"--rtsp-tcp"}, 200); }},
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

  // Rounds interleave the rows so that drifts of the machine touch all of them alike.
  for (int i = 0; i < rounds; ++i) {
    std::printf("round %d:", i + 1);
    for (auto& row : rows) {
      const double ms = row.run();
      if (ms < 0) {
        std::printf("\n%s: no first frame within %lld s\n", row.name,
                    static_cast<long long>(kTimeout.count()));
        return 1;
      }
      row.ms.push_back(ms);
      std::printf(" %.0f", ms);
    }
    std::printf(" ms\n");
  }
  std::printf("median play to first frame over %d rounds:\n", rounds);
  for (const auto& row : rows) {
    const auto [lo, hi] = std::minmax_element(row.ms.begin(), row.ms.end());
    std::printf("  %-48s %7.1f ms  (min %.1f, max %.1f)\n", row.name, median(row.ms), *lo, *hi);
  }
  std::printf(
      "RTSP arrives in real time, so libVLC's buffering delay passes in wall time before the\n"
      "first picture; the HTTP file arrives at once. FFmpeg shows no buffering.\n");
  http.stop();
  rtsp.stop();
  return 0;
}
