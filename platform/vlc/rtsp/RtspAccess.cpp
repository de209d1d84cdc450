// libVLC 3 access-demux for rtsp:// (and rtsps://) addresses on FFmpeg's RTSP client.
// Debian's libVLC ships without an RTSP access; this module takes the scheme and declares
// "rtsp-tcp" so that the option is accepted and prefers RTP interleaved over the RTSP connection.
#ifndef MODULE_STRING
#define MODULE_STRING "rtsp_ffmpeg"
#endif

#include <vlc_common.h>
#include <vlc_demux.h>
#include <vlc_interrupt.h>
#include <vlc_plugin.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// A track whose last timestamp lags the newest one by more than this no longer holds back the
// clock (a stalled audio stream must not freeze the picture).
constexpr int64_t kStalledTrackLag = 2 * CLOCK_FREQ;
// What an open that failed answers: libVLC's module loader takes it as "the right module, but
// it failed" and tries no other. Without it, libVLC goes on to every other module that claims
// rtsp:// (satip, realrtsp), each opening a connection of its own to a camera that has already
// failed, and one of them parses the address in quadratic time.
constexpr int kEndSearch = VLC_ETIMEOUT;
// Bound on sending TEARDOWN while closing, also when libVLC has already interrupted the input.
constexpr int64_t kCloseBudget = CLOCK_FREQ / 2;

// Frames that a decoder reorders (B-frames) come at most this many behind one another.
constexpr size_t kReorderDepth = 4;

struct Track {
  es_out_id_t* es = nullptr;
  AVRational timeBase{1, 90000};
  bool reorders = false;  // a video codec that allows B-frames
  // The stream time that this track has surely reached: the last DTS; without one, the last
  // PTS until a PTS goes backwards (B-frames), from then on the lowest of the last PTS values,
  // since a frame still to come is never earlier than all of them.
  int64_t reached = VLC_TS_INVALID;
  bool reordered = false;
  int64_t lastPts = VLC_TS_INVALID;
  int64_t recentPts[kReorderDepth] = {VLC_TS_INVALID, VLC_TS_INVALID, VLC_TS_INVALID,
                                      VLC_TS_INVALID};
  size_t nextPts = 0;

  void advance(int64_t dts, int64_t pts) {
    if (dts != VLC_TS_INVALID || !reorders) {
      int64_t at = dts != VLC_TS_INVALID ? dts : pts;
      if (at != VLC_TS_INVALID) reached = at;
      return;
    }
    if (pts == VLC_TS_INVALID) return;
    if (lastPts != VLC_TS_INVALID && pts < lastPts) reordered = true;
    lastPts = pts;
    recentPts[nextPts++ % kReorderDepth] = pts;
    if (!reordered)
      reached = pts;
    else if (nextPts >= kReorderDepth)
      reached = *std::min_element(std::begin(recentPts), std::end(recentPts));
  }
};

struct Sys {
  AVFormatContext* ctx = nullptr;
  AVPacket* pkt = nullptr;
  std::vector<Track> tracks;  // indexed like ctx->streams
  int64_t origin = AV_NOPTS_VALUE;  // first timestamp of the session, in µs
  int64_t pcr = VLC_TS_INVALID;
  int64_t firstPcr = VLC_TS_INVALID;
  bool canPause = false;
  std::atomic<int64_t> closeDeadline{0};  // 0 while open
};

struct CodecEntry {
  AVCodecID id;
  es_format_category_e cat;
  vlc_fourcc_t fourcc;
};

// FFmpeg's RTSP demuxer parses video into whole access units, so every stream goes to the
// decoder as packetized: libVLC's packetizers would hold each frame until the next one starts,
// a frame of latency that frame-threaded decoding cannot afford at a 200 ms buffering delay.
constexpr CodecEntry kCodecs[] = {
    {AV_CODEC_ID_H264, VIDEO_ES, VLC_CODEC_H264},
    {AV_CODEC_ID_HEVC, VIDEO_ES, VLC_CODEC_HEVC},
    {AV_CODEC_ID_MJPEG, VIDEO_ES, VLC_CODEC_MJPG},
    {AV_CODEC_ID_MPEG4, VIDEO_ES, VLC_CODEC_MP4V},
    {AV_CODEC_ID_AAC, AUDIO_ES, VLC_CODEC_MP4A},
    {AV_CODEC_ID_PCM_ALAW, AUDIO_ES, VLC_CODEC_ALAW},
    {AV_CODEC_ID_PCM_MULAW, AUDIO_ES, VLC_CODEC_MULAW},
};

const CodecEntry* findCodec(AVCodecID id) {
  for (const auto& e : kCodecs)
    if (e.id == id) return &e;
  return nullptr;
}

// The address for messages, without user name and password.
std::string printable(const demux_t* demux) {
  std::string location = demux->psz_location;
  const size_t at = location.find('@');
  if (at != std::string::npos && at < location.find('/')) location.erase(0, at + 1);
  return std::string(demux->psz_access) + "://" + location;
}

// FFmpeg's own messages (a server's reason phrase among them) go to libVLC's log of the input
// that the thread is working for, where they are filtered and escaped like any other; FFmpeg's
// default output would copy a server's bytes to the terminal. Messages of FFmpeg's other users
// in the process keep FFmpeg's default output.
thread_local demux_t* loggingFor = nullptr;
// While an open is under way: where FFmpeg's reports of a refused transport are held back.
thread_local std::vector<std::string>* heldRefusals = nullptr;

class LogFor {
 public:
  explicit LogFor(demux_t* demux) : previous_(loggingFor) { loggingFor = demux; }
  ~LogFor() { loggingFor = previous_; }
  LogFor(const LogFor&) = delete;
  LogFor& operator=(const LogFor&) = delete;

 private:
  demux_t* previous_;
};

// Holds back FFmpeg's reports of a refused transport while `refusals` is in scope, on this
// thread.
class HoldRefusals {
 public:
  explicit HoldRefusals(std::vector<std::string>& refusals) : previous_(heldRefusals) {
    heldRefusals = &refusals;
  }
  ~HoldRefusals() { heldRefusals = previous_; }
  HoldRefusals(const HoldRefusals&) = delete;
  HoldRefusals& operator=(const HoldRefusals&) = delete;

 private:
  std::vector<std::string>* previous_;
};

// FFmpeg reports each RTSP request that failed as
// av_log(s, AV_LOG_ERROR, "method %s failed: %d%s\n", method, status, reason); a 461
// (Unsupported Transport) to SETUP is a refused transport, after which FFmpeg sets up the next.
bool isTransportRefusal(int level, const char* format, va_list args) {
  if (level != AV_LOG_ERROR || std::strcmp(format, "method %s failed: %d%s\n") != 0) return false;
  va_list copy;
  va_copy(copy, args);
  const char* method = va_arg(copy, const char*);
  const int status = va_arg(copy, int);
  va_end(copy);
  return method != nullptr && std::strcmp(method, "SETUP") == 0 && status == 461;
}

void ffmpegLog(void* avcl, int level, const char* format, va_list args) {
  demux_t* demux = loggingFor;
  if (demux == nullptr) {
    av_log_default_callback(avcl, level, format, args);
    return;
  }
  if (level > av_log_get_level()) return;
  const bool refusal = heldRefusals != nullptr && isTransportRefusal(level, format, args);
  char line[1024];
  int printPrefix = 1;
  av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
  size_t length = strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
  if (length == 0) return;
  if (refusal)
    heldRefusals->emplace_back(line, length);
  else if (level <= AV_LOG_ERROR)
    msg_Err(demux, "%s", line);
  else if (level <= AV_LOG_WARNING)
    msg_Warn(demux, "%s", line);
  else
    msg_Dbg(demux, "%s", line);
}

// Installed with the first open; FFmpeg's default is back when the plugin is unloaded, so that
// FFmpeg never calls into a library that is gone.
struct FfmpegLogRoute {
  void install() {
    std::call_once(once, [] { av_log_set_callback(ffmpegLog); });
  }
  ~FfmpegLogRoute() { av_log_set_callback(av_log_default_callback); }
  std::once_flag once;
};
FfmpegLogRoute ffmpegLogRoute;

std::string errorText(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// Runs on the thread blocked in FFmpeg: the input thread, whose interrupt context libVLC kills
// on stop. While closing, only the close budget counts.
int interruptCallback(void* opaque) {
  auto* sys = static_cast<Sys*>(opaque);
  int64_t deadline = sys->closeDeadline.load(std::memory_order_relaxed);
  if (deadline != 0) return mdate() > deadline;
  return vlc_killed() ? 1 : 0;
}

es_out_id_t* addEs(demux_t* demux, const AVStream* st) {
  const AVCodecParameters* par = st->codecpar;
  const CodecEntry* codec = findCodec(par->codec_id);
  if (codec == nullptr) {
    msg_Warn(demux, "RTSP: unsupported codec %s in stream %d, ignored",
             avcodec_get_name(par->codec_id), st->index);
    return nullptr;
  }
  es_format_t fmt;
  es_format_Init(&fmt, codec->cat, codec->fourcc);
  fmt.i_id = st->index;
  fmt.b_packetized = true;
  if (codec->cat == VIDEO_ES) {
    fmt.video.i_width = fmt.video.i_visible_width = std::max(par->width, 0);
    fmt.video.i_height = fmt.video.i_visible_height = std::max(par->height, 0);
  } else {
    fmt.audio.i_rate = par->sample_rate > 0 ? par->sample_rate : 8000;
    fmt.audio.i_channels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : 1;
    if (codec->fourcc == VLC_CODEC_ALAW || codec->fourcc == VLC_CODEC_MULAW)
      fmt.audio.i_bitspersample = 8;
  }
  fmt.i_bitrate = par->bit_rate > 0 ? static_cast<unsigned>(par->bit_rate) : 0;
  // Passed as it is: FFmpeg's H.264/H.265 RTP depacketizers give Annex B parameter sets (from
  // sprop-parameter-sets), which libVLC's avcodec decoder takes like avcC/hvcC records.
  if (par->extradata_size > 0) {
    fmt.p_extra = malloc(par->extradata_size);
    if (fmt.p_extra != nullptr) {
      memcpy(fmt.p_extra, par->extradata, par->extradata_size);
      fmt.i_extra = par->extradata_size;
    }
  }
  es_out_id_t* es = es_out_Add(demux->out, &fmt);
  msg_Dbg(demux, "RTSP: stream %d: %s", st->index, avcodec_get_name(par->codec_id));
  es_format_Clean(&fmt);
  return es;
}

int64_t toTick(Sys* sys, int64_t ts, AVRational tb) {
  if (ts == AV_NOPTS_VALUE) return VLC_TS_INVALID;
  int64_t us = av_rescale_q(ts, tb, AVRational{1, CLOCK_FREQ});
  if (sys->origin == AV_NOPTS_VALUE) sys->origin = us;
  // Streams of a session start at slightly different instants; the margin keeps the earliest
  // ones above VLC_TS_0.
  int64_t tick = VLC_TS_0 + CLOCK_FREQ + (us - sys->origin);
  return tick > VLC_TS_0 ? tick : VLC_TS_INVALID;
}

void updatePcr(demux_t* demux, Sys* sys) {
  int64_t newest = VLC_TS_INVALID;
  for (const auto& t : sys->tracks) newest = std::max(newest, t.reached);
  if (newest == VLC_TS_INVALID) return;
  int64_t pcr = newest;
  for (const auto& t : sys->tracks)
    if (t.reached != VLC_TS_INVALID && t.reached + kStalledTrackLag >= newest)
      pcr = std::min(pcr, t.reached);
  if (pcr > sys->pcr) {
    sys->pcr = pcr;
    if (sys->firstPcr == VLC_TS_INVALID) sys->firstPcr = pcr;
    es_out_SetPCR(demux->out, pcr);
  }
}

int Demux(demux_t* demux) {
  auto* sys = reinterpret_cast<Sys*>(demux->p_sys);
  AVPacket* pkt = sys->pkt;
  LogFor logFor(demux);
  int ret = av_read_frame(sys->ctx, pkt);
  if (ret == AVERROR(EAGAIN)) return VLC_DEMUXER_SUCCESS;
  if (ret < 0) {
    if (!vlc_killed()) msg_Err(demux, "RTSP: stream ended: %s", errorText(ret).c_str());
    return VLC_DEMUXER_EOF;
  }
  if (pkt->stream_index >= 0 && static_cast<size_t>(pkt->stream_index) < sys->tracks.size()) {
    Track& track = sys->tracks[pkt->stream_index];
    if (track.es != nullptr && pkt->size > 0) {
      block_t* block = block_Alloc(pkt->size);
      if (block != nullptr) {
        memcpy(block->p_buffer, pkt->data, pkt->size);
        block->i_pts = toTick(sys, pkt->pts, track.timeBase);
        // Without stream probing FFmpeg leaves video DTS unset. Where frames may be reordered
        // the PTS is no stand-in (it runs ahead of frames still to come); the decoder needs
        // the PTS only.
        block->i_dts = pkt->dts != AV_NOPTS_VALUE ? toTick(sys, pkt->dts, track.timeBase)
                       : track.reorders           ? VLC_TS_INVALID
                                                  : block->i_pts;
        if (pkt->duration > 0)
          block->i_length = av_rescale_q(pkt->duration, track.timeBase, AVRational{1, CLOCK_FREQ});
        if (pkt->flags & AV_PKT_FLAG_KEY) block->i_flags |= BLOCK_FLAG_TYPE_I;
        track.advance(block->i_dts, block->i_pts);
        updatePcr(demux, sys);
        es_out_Send(demux->out, track.es, block);
      }
    }
  }
  av_packet_unref(pkt);
  return VLC_DEMUXER_SUCCESS;
}

int Control(demux_t* demux, int query, va_list args) {
  auto* sys = reinterpret_cast<Sys*>(demux->p_sys);
  switch (query) {
    case DEMUX_CAN_SEEK:
    case DEMUX_CAN_CONTROL_PACE:
      *va_arg(args, bool*) = false;
      return VLC_SUCCESS;
    case DEMUX_CAN_PAUSE:
      *va_arg(args, bool*) = sys->canPause;
      return VLC_SUCCESS;
    case DEMUX_SET_PAUSE_STATE: {
      bool paused = static_cast<bool>(va_arg(args, int));
      if (!sys->canPause) return VLC_EGENERIC;
      LogFor logFor(demux);
      return (paused ? av_read_pause(sys->ctx) : av_read_play(sys->ctx)) < 0 ? VLC_EGENERIC
                                                                              : VLC_SUCCESS;
    }
    case DEMUX_GET_PTS_DELAY:
      *va_arg(args, int64_t*) = INT64_C(1000) * var_InheritInteger(demux, "network-caching");
      return VLC_SUCCESS;
    case DEMUX_GET_TIME:
      if (sys->firstPcr == VLC_TS_INVALID) return VLC_EGENERIC;
      *va_arg(args, int64_t*) = sys->pcr - sys->firstPcr;
      return VLC_SUCCESS;
    case DEMUX_GET_LENGTH:
      *va_arg(args, int64_t*) =
          sys->ctx->duration > 0 ? av_rescale(sys->ctx->duration, CLOCK_FREQ, AV_TIME_BASE) : 0;
      return VLC_SUCCESS;
    default:
      return VLC_EGENERIC;
  }
}

void destroy(demux_t* demux, Sys* sys) {
  LogFor logFor(demux);
  for (auto& t : sys->tracks)
    if (t.es != nullptr) es_out_Del(demux->out, t.es);
  if (sys->ctx != nullptr) {
    sys->closeDeadline.store(mdate() + kCloseBudget, std::memory_order_relaxed);
    avformat_close_input(&sys->ctx);
  }
  av_packet_free(&sys->pkt);
  delete sys;
}

int Open(vlc_object_t* obj) {
  auto* demux = reinterpret_cast<demux_t*>(obj);
  if (demux->psz_access == nullptr || demux->psz_location == nullptr) return VLC_EGENERIC;
  const std::string url = std::string(demux->psz_access) + "://" + demux->psz_location;

  const AVInputFormat* rtsp = av_find_input_format("rtsp");
  if (rtsp == nullptr) {
    msg_Err(demux, "RTSP: FFmpeg has no RTSP demuxer");
    return VLC_EGENERIC;
  }
  auto* sys = new (std::nothrow) Sys;
  if (sys == nullptr) return VLC_ENOMEM;
  sys->ctx = avformat_alloc_context();
  sys->pkt = av_packet_alloc();
  if (sys->ctx == nullptr || sys->pkt == nullptr) {
    avformat_free_context(sys->ctx);
    av_packet_free(&sys->pkt);
    delete sys;
    return VLC_ENOMEM;
  }
  sys->ctx->interrupt_callback.callback = interruptCallback;
  sys->ctx->interrupt_callback.opaque = sys;

  ffmpegLogRoute.install();
  LogFor logFor(demux);
  // FFmpeg tries RTP over UDP, TCP (interleaved on the RTSP connection), then UDP multicast,
  // each on the same connection after the server refused the one before (461 to the first
  // SETUP); "rtsp-tcp" puts TCP first, a preference as in libVLC's own RTSP module.
  const bool preferTcp = var_InheritBool(demux, "rtsp-tcp");
  static constexpr const char* kUdpFirst[] = {"UDP", "TCP", "UDP multicast"};
  static constexpr const char* kTcpFirst[] = {"TCP", "UDP", "UDP multicast"};
  const auto& order = preferTcp ? kTcpFirst : kUdpFirst;
  AVDictionary* opts = nullptr;
  if (preferTcp) av_dict_set(&opts, "rtsp_flags", "prefer_tcp", 0);
  std::vector<std::string> refusals;
  int ret;
  {
    HoldRefusals hold(refusals);
    ret = avformat_open_input(&sys->ctx, url.c_str(), rtsp, &opts);  // frees ctx on failure
  }
  av_dict_free(&opts);
  // An interrupted open (stop while connecting) is no error of the stream, nor is a refused
  // transport once another one is set up.
  const bool failed = ret < 0 && !vlc_killed();
  for (const auto& line : refusals) {
    if (failed)
      msg_Err(demux, "%s", line.c_str());
    else
      msg_Dbg(demux, "%s", line.c_str());
  }
  if (ret >= 0 && !refusals.empty() && refusals.size() < std::size(order)) {
    std::string refused = order[0];
    for (size_t i = 1; i < refusals.size(); ++i) refused.append(" and ").append(order[i]);
    msg_Warn(demux, "RTSP: %s refused RTP over %s, set up over %s", printable(demux).c_str(),
             refused.c_str(), order[refusals.size()]);
  }
  if (ret < 0) {
    if (failed)
      msg_Err(demux, "RTSP: cannot open %s: %s", printable(demux).c_str(),
              errorText(ret).c_str());
    sys->ctx = nullptr;
    av_packet_free(&sys->pkt);
    delete sys;
    return kEndSearch;
  }

  // Only recorded streams (with a known length) take PAUSE; live ones are not pausable.
  sys->canPause = sys->ctx->duration > 0;
  sys->tracks.resize(sys->ctx->nb_streams);
  bool any = false;
  for (unsigned i = 0; i < sys->ctx->nb_streams; ++i) {
    AVStream* st = sys->ctx->streams[i];
    sys->tracks[i].timeBase = st->time_base;
    sys->tracks[i].es = addEs(demux, st);
    const AVCodecID id = st->codecpar->codec_id;
    sys->tracks[i].reorders =
        id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC || id == AV_CODEC_ID_MPEG4;
    if (sys->tracks[i].es == nullptr)
      st->discard = AVDISCARD_ALL;
    else
      any = true;
  }
  demux->p_sys = reinterpret_cast<demux_sys_t*>(sys);
  if (!any) {
    msg_Err(demux, "RTSP: %s has no stream that can be played", printable(demux).c_str());
    destroy(demux, sys);
    demux->p_sys = nullptr;
    return kEndSearch;
  }
  demux->pf_demux = Demux;
  demux->pf_control = Control;
  return VLC_SUCCESS;
}

// The input tries plain access modules once every access-demux has failed; this one is tried
// first among them and ends that search too.
int RefuseAccess(vlc_object_t*) { return kEndSearch; }

void Close(vlc_object_t* obj) {
  auto* demux = reinterpret_cast<demux_t*>(obj);
  destroy(demux, reinterpret_cast<Sys*>(demux->p_sys));
}

}  // namespace

vlc_module_begin()
  set_shortname("RTSP")
  set_description("RTSP access on FFmpeg's RTSP client")
  set_category(CAT_INPUT)
  set_subcategory(SUBCAT_INPUT_ACCESS)
  // Above every other module that claims the scheme (live555 when present).
  set_capability("access_demux", 1000)
  add_shortcut("rtsp", "rtsps")
  add_bool("rtsp-tcp", false, "Use RTP over RTSP (TCP)",
           "Carry the media interleaved on the RTSP connection instead of UDP.", true)
  set_callbacks(Open, Close)
  add_submodule()
    set_capability("access", 1000)
    add_shortcut("rtsp", "rtsps")
    set_callbacks(RefuseAccess, nullptr)
vlc_module_end()
