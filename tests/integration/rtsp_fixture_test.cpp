// The RTSP test server's streams, read by a second receiver (FFmpeg's RTSP client and decoders,
// not libVLC): every codec it offers must arrive as a stream that decodes without a single
// error, or the pictures that the player tests look at are the server's faults.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/RtspServer.h"

namespace {

using namespace std::chrono_literals;
using testsupport::RtspServer;

// FFmpeg reports what it conceals or skips only in its log: collect its errors while a stream
// is read.
class LoggedErrors {
 public:
  LoggedErrors() {
    instance_ = this;
    av_log_set_callback(&LoggedErrors::callback);
  }
  ~LoggedErrors() {
    av_log_set_callback(av_log_default_callback);
    instance_ = nullptr;
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  static void callback(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR || instance_ == nullptr) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    const AVClass* cls = context ? *static_cast<AVClass**>(context) : nullptr;
    std::lock_guard lock(instance_->mutex_);
    instance_->lines_.push_back(std::string(cls ? cls->item_name(context) : "?") + ": " + text);
  }

  static inline LoggedErrors* instance_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

struct StreamTally {
  std::string codec;
  int frames = 0;       // video pictures, or audio frames
  int corrupt = 0;      // pictures the decoder flagged as concealed or damaged
  int errors = 0;       // packets or frames the decoder refused
  double seconds = 0;   // stream time decoded
  std::int64_t first = AV_NOPTS_VALUE;
};

struct Reading {
  std::map<int, StreamTally> streams;
  std::vector<std::string> logged;
  std::string failure;  // why the stream could not be read at all
};

// Reads `address` over RTSP/TCP and decodes every stream until each has `seconds` of stream
// time decoded, or `timeout` passes.
Reading readStream(const std::string& address, double seconds, std::chrono::seconds timeout) {
  Reading reading;
  LoggedErrors logged;
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  AVFormatContext* format = nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "rtsp_transport", "tcp", 0);
  av_dict_set(&options, "timeout", "5000000", 0);  // socket timeout, microseconds
  const int opened = avformat_open_input(&format, address.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    reading.failure = "cannot open " + address;
    return reading;
  }
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatOwner(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  using Decoder = std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)>;
  std::map<int, Decoder> decoders;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* par = format->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
      reading.failure = std::string("no decoder for ") + avcodec_get_name(par->codec_id);
      return reading;
    }
    Decoder decoder(avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (avcodec_parameters_to_context(decoder.get(), par) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
      reading.failure = std::string("cannot open the decoder for ") + codec->name;
      return reading;
    }
    reading.streams[int(i)].codec = codec->name;
    decoders.emplace(int(i), std::move(decoder));
  }

  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  auto enough = [&] {
    for (const auto& [index, tally] : reading.streams)
      if (tally.seconds < seconds) return false;
    return true;
  };
  while (!enough() && std::chrono::steady_clock::now() < giveUp) {
    if (av_read_frame(format, packet.get()) < 0) {
      reading.failure = "the stream ended early";
      break;
    }
    const int index = packet->stream_index;
    auto decoder = decoders.find(index);
    if (decoder == decoders.end()) {
      av_packet_unref(packet.get());
      continue;
    }
    auto& tally = reading.streams[index];
    if (avcodec_send_packet(decoder->second.get(), packet.get()) < 0) ++tally.errors;
    av_packet_unref(packet.get());
    for (;;) {
      const int rc = avcodec_receive_frame(decoder->second.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
      if (rc < 0) {
        ++tally.errors;
        break;
      }
      ++tally.frames;
      if ((frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags) ++tally.corrupt;
      if (const auto at = frame->best_effort_timestamp; at != AV_NOPTS_VALUE) {
        if (tally.first == AV_NOPTS_VALUE) tally.first = at;
        tally.seconds = double(at - tally.first) * av_q2d(format->streams[index]->time_base);
      }
      av_frame_unref(frame.get());
    }
  }
  if (reading.failure.empty() && !enough()) reading.failure = "too slow: gave up";
  reading.logged = logged.lines();
  return reading;
}

struct FixtureCase {
  const char* video;
  const char* audio;
  std::vector<std::string> decoders;  // FFmpeg decoder names expected, in stream order
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.video << "+" << c.audio; }

class RtspFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(RtspFixtureTest, EveryStreamDecodesWithoutAnError) {
  const auto& c = GetParam();
  RtspServer server({.transport = RtspServer::Transport::tcp, .video = c.video, .audio = c.audio});
  server.start();
  // Three seconds hold three key pictures of the video clips.
  constexpr double kSeconds = 3.0;
  const Reading reading = readStream(server.url(), kSeconds, 20s);
  ASSERT_EQ(reading.failure, "");
  ASSERT_EQ(reading.streams.size(), c.decoders.size());
  std::size_t i = 0;
  for (const auto& [index, tally] : reading.streams) {
    SCOPED_TRACE(tally.codec);
    EXPECT_EQ(tally.codec, c.decoders[i++]);
    EXPECT_GE(tally.seconds, kSeconds);
    EXPECT_EQ(tally.corrupt, 0) << "of " << tally.frames << " frames";
    EXPECT_EQ(tally.errors, 0);
    if (tally.codec == c.decoders.front() && std::string(c.video) != "none") {
      // 25 pictures a second, none of them lost.
      EXPECT_GE(tally.frames, int(kSeconds * 25));
    }
  }
  std::string logged;
  for (std::size_t i = 0; i < reading.logged.size() && i < 20; ++i) logged += reading.logged[i];
  EXPECT_TRUE(reading.logged.empty()) << reading.logged.size() << " errors logged:\n" << logged;
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, RtspFixtureTest,
    ::testing::Values(FixtureCase{"h264", "aac", {"h264", "aac"}},
                      FixtureCase{"h265", "alaw", {"hevc", "pcm_alaw"}},
                      FixtureCase{"mjpeg", "mulaw", {"mjpeg", "pcm_mulaw"}},
                      FixtureCase{"mpeg4", "none", {"mpeg4"}}),
    [](const auto& info) { return std::string(info.param.video) + "_" + info.param.audio; });

}  // namespace
