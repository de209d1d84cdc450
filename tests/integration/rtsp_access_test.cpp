// RTSP through libVLC with the build's own access, against GStreamer's RTSP server on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RuveDirEvavod/RuveDirEvavodView.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/modules/ModuleContext.h"
#include "platform/vlc/Backend.h"
#include "platform/vlc/LibVlcLog.h"
#include "platform/vlc/MediaPlayer.h"
#include "platform/vlc/PluginPath.h"
#include "tests/support/FaultyRtspServer.h"
#include "tests/support/FrameWait.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/RtspServer.h"
#include "tests/support/TestClip.h"

using namespace platform;
using namespace std::chrono_literals;
using ruvedirevavod::RuveDirEvavodView;
using testsupport::FaultyRtspServer;
using testsupport::RtspServer;
using testsupport::threadCount;
using Transport = testsupport::RtspServer::Transport;
using Options = std::vector<std::string>;

namespace {

// A hang detector for stop and teardown, far above the ~0.1 s that FFmpeg's polling takes.
constexpr auto kPromptStop = 2s;

template <class F>
std::chrono::milliseconds timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

// A loopback listener that completes TCP handshakes and never answers: an RTSP peer that hangs.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("SilentListener: cannot listen");
    port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// libVLC unloads its plugins when its last instance goes; memory that the libraries they loaded
// still hold in their globals then looks leaked to LeakSanitizer, with no symbols left to
// suppress it by. One instance kept for the whole test process keeps the plugins loaded.
libvlc_instance_t* keptInstance = nullptr;  // never released
class LibVlcPluginsStayLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    vlc::preparePluginSearchPath();
    if (keptInstance == nullptr) keptInstance = libvlc_new(0, nullptr);
  }
};
[[maybe_unused]] ::testing::Environment* const kPluginsStayLoaded =
    ::testing::AddGlobalTestEnvironment(new LibVlcPluginsStayLoaded);

class RtspTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatch::mainQueue().reset();
    vlc::resetBackend();
  }
  void TearDown() override { dispatch::mainQueue().reset(); }

  // A layer player on `address`, created, given its media and started as the view does.
  static std::shared_ptr<vlc::MediaPlayer> play(const std::string& address,
                                                const std::shared_ptr<uikit::View>& view,
                                                const Options& initOptions = {"--rtsp-tcp"},
                                                const Options& mediaOptions = kMediaOptions) {
    return testsupport::startPlayer(address, view, initOptions, mediaOptions);
  }

  static bool waitForFrames(const quartz::Layer& layer, std::uint64_t count,
                            dispatch::Duration timeout = 10s) {
    return testsupport::waitForFrames(layer, count, timeout);
  }

  // New pictures drawn into the layer during `window` (libVLC draws a picture again while no
  // new one is due; repeats are not counted).
  static int newPictures(const quartz::Layer& layer, std::chrono::milliseconds window) {
    int count = 0;
    auto last = layer.contents().pixels;
    const auto end = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < end) {
      dispatch::mainQueue().runFor(5ms);
      auto now = layer.contents().pixels;
      if (now != last) ++count;
      last = std::move(now);
    }
    return count;
  }

  // Runs until the layer holds a picture at the clip's own size (the first ones come at the
  // decoder's padded size), then checks that it is a picture of the clip.
  static ::testing::AssertionResult showsStream(const quartz::Layer& layer,
                                                const std::filesystem::path& clip) {
    dispatch::mainQueue().runUntil(
        [&] {
          const auto image = layer.contents();
          return image.width == testsupport::kTestClipWidth &&
                 image.height == testsupport::kTestClipHeight;
        },
        5s);
    return testsupport::showsClip(layer.contents(), clip);
  }

  static inline const Options kMediaOptions = {":network-caching=200", ":rtsp-caching=200"};

  // A player view with its default options on `transport`: it plays once an attempt outlives
  // its video check, and reports no error.
  static void viewPlaysWithDefaultOptions(Transport transport);
};

TEST_F(RtspTest, DefaultInitOptionCreatesAPlayer) {
  // Debian's libVLC alone refuses "--rtsp-tcp"; the build's access declares it.
  EXPECT_TRUE(vlc::MediaPlayer::create(RuveDirEvavodView::defaultInitOptions));
  EXPECT_FALSE(vlc::MediaPlayer::create(Options{"--no-such-option-anywhere"}));
}

// "--rtsp-tcp" prefers TCP: a server that takes UDP only plays too.
TEST_F(RtspTest, ViewWithDefaultOptionsPlaysFromTcpOnlyAndUdpOnlyServers) {
  for (Transport transport : {Transport::tcp, Transport::udp}) {
    SCOPED_TRACE(transport == Transport::tcp ? "tcp" : "udp");
    viewPlaysWithDefaultOptions(transport);
  }
}

void RtspTest::viewPlaysWithDefaultOptions(Transport transport) {
  RtspServer server({.transport = transport});
  server.start();
  auto context = std::make_shared<modules::ModuleContext>();
  auto view = RuveDirEvavodView::create(context);
  int errors = 0;
  view->onError->setListener([&](const modules::EventPayload&) { ++errors; });
  view->setFrame(uikit::Rect{{0, 0}, {320, 240}});
  view->layoutSubviews();
  ASSERT_EQ(view->initOptions, RuveDirEvavodView::defaultInitOptions);
  ASSERT_EQ(view->mediaOptions, RuveDirEvavodView::defaultMediaOptions);

  view->updateURL(server.url());
  const auto& layer = *view->videoView->layer();
  // Attempts whose video comes after the view's check are reloaded (the first one, loading
  // libVLC's decoders, may be slow); the one that outlives its check plays.
  ASSERT_TRUE(testsupport::waitForPlaybackPastCheck(
      layer, [&] { return view->mediaPlayer ? view->mediaPlayer->media().get() : nullptr; }, 30s));
  EXPECT_TRUE(showsStream(layer, server.videoClip()));
  ASSERT_TRUE(view->mediaPlayer);
  EXPECT_TRUE(view->mediaPlayer->hasVideoOut());
  EXPECT_EQ(errors, 0);
  EXPECT_LT(timed([&] { view.reset(); }), kPromptStop);
}

// libVLC's messages, as the players' logs write them, while this object lives.
class LogLines {
 public:
  struct Line {
    vlc::LibVlcLogLevel level;
    std::string text;
  };
  LogLines() {
    vlc::setLibVlcLogSink([this](vlc::LibVlcLogLevel level, const std::string& module, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, module + ": " + text});
    });
  }
  ~LogLines() { vlc::setLibVlcLogSink(nullptr); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::vector<std::string> at(vlc::LibVlcLogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& line : lines_)
      if (line.level == level) texts.push_back(line.text);
    return texts;
  }
  std::vector<std::string> all() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& line : lines_) texts.push_back(line.text);
    return texts;
  }
  // The RTSP access's error lines, its own and FFmpeg's (libVLC's video output and audio probe
  // have errors of their own in every test).
  std::vector<std::string> accessErrors() const {
    std::vector<std::string> texts = at(vlc::LibVlcLogLevel::Error);
    std::erase_if(texts, [](const std::string& t) { return t.rfind("rtsp_ffmpeg: ", 0) != 0; });
    return texts;
  }
  static bool anyHas(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

// Every pairing of the transports that a server allows with the player's preference ("--rtsp-tcp",
// the view's default, or none) plays: a refused transport makes the access set up the other.
struct TransportCase {
  const char* name;
  Transport server;
  Options initOptions;
  // What the access reports when the server refuses the preferred transport; empty when the
  // server takes it.
  const char* fallback;
};

void PrintTo(const TransportCase& c, std::ostream* os) { *os << c.name; }

class RtspTransportTest : public RtspTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(RtspTransportTest, PlaysOverTheTransportThatTheServerTakes) {
  const auto& c = GetParam();
  RtspServer server({.transport = c.server});
  server.start();
  LogLines log;
  Options init = c.initOptions;
  init.push_back("-v");  // warnings too
  // A password that the server does not ask for, and that no line may show.
  const std::string address = "rtsp://viewer:Secret-Pass@" + server.url().substr(7);
  auto view = std::make_shared<uikit::View>();
  auto player = play(address, view, init);
  ASSERT_TRUE(player);
  ASSERT_TRUE(waitForFrames(*view->layer(), 5));
  EXPECT_TRUE(showsStream(*view->layer(), server.videoClip()));
  EXPECT_TRUE(player->hasVideoOut());
  // 25 pictures a second, none of them late with the 200 ms buffering delay.
  EXPECT_GE(newPictures(*view->layer(), 2s), 30) << "new pictures in 2 s";
  EXPECT_TRUE(showsStream(*view->layer(), server.videoClip()));
  EXPECT_LT(timed([&] { player->stop(); }), kPromptStop);
  server.stop();

  const int connections = server.connections();
  EXPECT_GE(connections, 1);
  EXPECT_LE(connections, 2);
  RecordProperty("connections", connections);
  EXPECT_EQ(log.accessErrors(), std::vector<std::string>{});
  const auto warnings = log.at(vlc::LibVlcLogLevel::Warning);
  if (*c.fallback != '\0')
    EXPECT_TRUE(LogLines::anyHas(warnings, server.url() + " " + c.fallback)) << "no warning: " << c.fallback;
  else
    EXPECT_FALSE(LogLines::anyHas(warnings, "refused RTP"));
  EXPECT_FALSE(LogLines::anyHas(log.all(), "Secret-Pass"));
}

INSTANTIATE_TEST_SUITE_P(
    Transports, RtspTransportTest,
    ::testing::Values(
        TransportCase{"TcpOnlyServerWithRtspTcp", Transport::tcp, {"--rtsp-tcp"}, ""},
        TransportCase{"UdpOnlyServerWithRtspTcp", Transport::udp, {"--rtsp-tcp"},
                      "refused RTP over TCP, set up over UDP"},
        TransportCase{"AnyServerWithRtspTcp", Transport::any, {"--rtsp-tcp"}, ""},
        TransportCase{"TcpOnlyServerWithoutRtspTcp", Transport::tcp, {},
                      "refused RTP over UDP, set up over TCP"},
        TransportCase{"UdpOnlyServerWithoutRtspTcp", Transport::udp, {}, ""},
        TransportCase{"AnyServerWithoutRtspTcp", Transport::any, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that refuses RTP over both transports never plays, and says so at error level.
TEST_F(RtspTest, BothTransportsRefusedIsAnError) {
  FaultyRtspServer server(FaultyRtspServer::Mode::refusesTransport);
  server.start();
  for (const Options& init : {Options{"--rtsp-tcp"}, Options{}}) {
    SCOPED_TRACE(init.empty() ? "without --rtsp-tcp" : "with --rtsp-tcp");
    LogLines log;
    auto view = std::make_shared<uikit::View>();
    auto player = play(server.url(), view, init);
    ASSERT_TRUE(player);
    const std::string failure = "RTSP: cannot open " + server.url();
    EXPECT_TRUE(dispatch::mainQueue().runUntil(
        [&] { return LogLines::anyHas(log.at(vlc::LibVlcLogLevel::Error), failure); }, 10s));
    EXPECT_TRUE(LogLines::anyHas(log.at(vlc::LibVlcLogLevel::Error), "method SETUP failed: 461"));
    EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return !player->isPlaying(); }, 10s));
    EXPECT_FALSE(player->hasVideoOut());
    EXPECT_EQ(view->layer()->contentsGeneration(), 0u);
    player->stop();
  }
}

// An RTSP server that we did not write: libVLC's own stream output, which refuses RTP over TCP.
TEST_F(RtspTest, PlaysLibVlcsStreamOutputWithRtspTcp) {
  RtspServer server({.software = RtspServer::Options::Software::libVlc});
  server.start();
  LogLines log;
  auto view = std::make_shared<uikit::View>();
  auto player = play(server.url(), view, {"--rtsp-tcp", "-v"});
  ASSERT_TRUE(player);
  ASSERT_TRUE(waitForFrames(*view->layer(), 5));
  // One live stream for all clients, joined between key frames: the pictures before the next
  // one (at most a second away) are not whole.
  dispatch::mainQueue().runUntil(
      [&] {
        return testsupport::bestMatchPsnr(view->layer()->contents(), server.videoClip()) >=
               testsupport::kShowsClipMinPsnr;
      },
      10s);
  EXPECT_TRUE(showsStream(*view->layer(), server.videoClip()));
  EXPECT_TRUE(LogLines::anyHas(log.at(vlc::LibVlcLogLevel::Warning),
                               server.url() + " refused RTP over TCP, set up over UDP"));
  EXPECT_EQ(log.accessErrors(), std::vector<std::string>{});
  EXPECT_LT(timed([&] { player->stop(); }), kPromptStop);
}

// Streams that never play: the player ends by itself, draws nothing, and stops at once.
TEST_F(RtspTest, UnopenableStreamsEndWithoutVideo) {
  RtspServer server;
  server.start();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"closed port", "rtsp://127.0.0.1:" + std::to_string(testsupport::HttpStreamServer::closedPort()) + "/stream"},
      {"unknown path", server.url("/missing")},
  };
  for (const auto& [name, address] : cases) {
    SCOPED_TRACE(name);
    auto view = std::make_shared<uikit::View>();
    auto player = play(address, view);
    ASSERT_TRUE(player);
    EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return !player->isPlaying(); }, 5s));
    EXPECT_FALSE(player->hasVideoOut());
    EXPECT_EQ(view->layer()->contentsGeneration(), 0u);
    EXPECT_LT(timed([&] { player->stop(); }), kPromptStop);
  }
}

// The access blocked on the network: stop and teardown interrupt it.
TEST_F(RtspTest, StopInterruptsAnAccessBlockedOnTheNetwork) {
  {
    SCOPED_TRACE("server that never answers the handshake");
    SilentListener silent;
    auto view = std::make_shared<uikit::View>();
    auto player = play("rtsp://127.0.0.1:" + std::to_string(silent.port()) + "/stream", view);
    ASSERT_TRUE(player);
    dispatch::mainQueue().runFor(500ms);
    EXPECT_LT(timed([&] { player->stop(); }), kPromptStop);
    EXPECT_FALSE(player->hasVideoOut());
    EXPECT_LT(timed([&] { player.reset(); }), kPromptStop);
  }
  {
    SCOPED_TRACE("server frozen in mid-stream");
    RtspServer server({.transport = Transport::tcp});
    server.start();
    auto view = std::make_shared<uikit::View>();
    auto player = play(server.url(), view);
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitForFrames(*view->layer(), 3));
    server.freeze();
    dispatch::mainQueue().runFor(1s);  // the buffered frames drain; the access waits for more
    EXPECT_LT(timed([&] { player->stop(); }), kPromptStop);
    EXPECT_FALSE(player->hasVideoOut());
    EXPECT_LT(timed([&] { player.reset(); }), kPromptStop);
  }
}

TEST_F(RtspTest, ServerLostInMidStreamEndsPlaybackWithoutVideo) {
  for (Transport transport : {Transport::tcp, Transport::udp}) {
    SCOPED_TRACE(transport == Transport::tcp ? "tcp" : "udp");
    RtspServer server({.transport = transport});
    server.start();
    auto view = std::make_shared<uikit::View>();
    auto player = play(server.url(), view, transport == Transport::tcp ? Options{"--rtsp-tcp"} : Options{});
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitForFrames(*view->layer(), 3));
    server.kill();
    EXPECT_TRUE(dispatch::mainQueue().runUntil(
        [&] { return !player->isPlaying() && !player->hasVideoOut(); }, 10s));
    const auto frames = view->layer()->contentsGeneration();
    dispatch::mainQueue().runFor(300ms);
    EXPECT_EQ(view->layer()->contentsGeneration(), frames);
    EXPECT_LT(timed([&] { player->stop(); }), kPromptStop);
  }
}

// libVLC shows the first picture at once and the next ones after its buffering delay, which
// the access takes from ":network-caching". The server sends in real time, so a 3 s delay
// holds the first picture for seconds while a 200 ms one lets the picture move on.
TEST_F(RtspTest, NetworkCachingIsTheBufferingDelay) {
  RtspServer server({.transport = Transport::tcp});
  server.start();
  for (const auto& [caching, moves] : {std::pair{200, true}, std::pair{3000, false}}) {
    SCOPED_TRACE(caching);
    auto view = std::make_shared<uikit::View>();
    auto player = play(server.url(), view, {"--rtsp-tcp"},
                       {":network-caching=" + std::to_string(caching)});
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitForFrames(*view->layer(), 1));
    // Already at the video's own size.
    const auto image = view->layer()->contents();
    EXPECT_EQ(image.width, testsupport::kTestClipWidth);
    EXPECT_EQ(image.height, testsupport::kTestClipHeight);
    const auto first = view->layer()->contents().pixels;
    const bool moved = dispatch::mainQueue().runUntil(
        [&] { return view->layer()->contents().pixels != first; }, moves ? 5s : 1500ms);
    EXPECT_EQ(moved, moves);
    player->stop();
  }
}

TEST_F(RtspTest, ManyPlayersInARowLeaveNoThreadBehind) {
  RtspServer server({.transport = Transport::tcp});
  server.start();
  auto once = [&] {
    auto view = std::make_shared<uikit::View>();
    auto player = play(server.url(), view);
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitForFrames(*view->layer(), 1));
    player->stop();
  };
  once();  // libVLC's process-wide state is set up by the first player
  const int baseline = threadCount();
  for (int i = 0; i < 6; ++i) once();
  EXPECT_TRUE(dispatch::mainQueue().runUntil([&] { return threadCount() <= baseline; }, 2s))
      << threadCount() << " threads, " << baseline << " after the first player";
}

// Codec mapping: raw libVLC with video and audio callbacks, so that decoded audio is seen too.
struct CodecCase {
  const char* video;
  const char* audio;
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.video << "+" << c.audio; }

class RtspCodecTest : public ::testing::TestWithParam<CodecCase> {
 protected:
  struct Sink {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(320 * 240);
    std::atomic<int> frames{0}, litFrames{0}, pictures{0};  // pictures: changes of content
    std::uint64_t lastHash = 0;  // display thread only
    std::atomic<long> samples{0};
    std::mutex keptMutex;
    std::vector<quartz::Image> kept;  // every 10th new picture, up to five
  };
  static void* lock(void* opaque, void** planes) {
    planes[0] = static_cast<Sink*>(opaque)->pixels.data();
    return nullptr;
  }
  static void display(void* opaque, void*) {
    auto* sink = static_cast<Sink*>(opaque);
    quartz::Image image{320, 240, sink->pixels};
    ++sink->frames;
    if (testsupport::isNotBlack(image)) ++sink->litFrames;
    // libVLC shows a picture again while no new one is due; count the new ones only.
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < sink->pixels.size(); i += 7) hash = (hash ^ sink->pixels[i]) * 1099511628211ull;
    if (hash != sink->lastHash && ++sink->pictures % 10 == 0) {
      std::lock_guard lock(sink->keptMutex);
      if (sink->kept.size() < 5) sink->kept.push_back(image);
    }
    sink->lastHash = hash;
  }
  static void audio(void* opaque, const void*, unsigned count, int64_t) {
    static_cast<Sink*>(opaque)->samples += count;
  }
};

TEST_P(RtspCodecTest, DecodesVideoAndAudio) {
  const auto& c = GetParam();
  RtspServer server({.transport = Transport::tcp, .video = c.video, .audio = c.audio});
  server.start();
  vlc::preparePluginSearchPath();
  const char* args[] = {"--rtsp-tcp", "--avcodec-hw=none"};
  libvlc_instance_t* instance = libvlc_new(2, args);
  ASSERT_TRUE(instance);
  libvlc_media_t* media = libvlc_media_new_location(instance, server.url().c_str());
  // A second of buffering: libVLC's frame-threaded decoder holds pictures back by several
  // frames (more for H.265), which a 200 ms delay cannot absorb; this test is about the codecs.
  libvlc_media_add_option(media, ":network-caching=1000");
  libvlc_media_player_t* player = libvlc_media_player_new_from_media(media);
  libvlc_media_release(media);
  Sink sink;
  libvlc_video_set_callbacks(player, lock, nullptr, display, &sink);
  libvlc_video_set_format(player, "RV32", 320, 240, 320 * 4);
  libvlc_audio_set_callbacks(player, audio, nullptr, nullptr, nullptr, nullptr, &sink);
  libvlc_audio_set_format(player, "S16N", 8000, 1);
  libvlc_media_player_play(player);

  const bool wantVideo = std::strcmp(c.video, "none") != 0;
  const bool wantAudio = std::strcmp(c.audio, "none") != 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline &&
         ((wantVideo && sink.litFrames < 5) || (wantAudio && sink.samples < 8000)))
    std::this_thread::sleep_for(20ms);
  if (wantVideo) {
    EXPECT_GE(sink.litFrames, 5) << sink.frames << " frames";
    // The clip has 25 pictures a second; the timestamps must let all of them through.
    const int before = sink.pictures;
    std::this_thread::sleep_for(2s);
    EXPECT_GE(sink.pictures - before, 30) << "new pictures in 2 s";
  }
  if (wantAudio) {
    EXPECT_GE(sink.samples, 8000);
  }
  EXPECT_LT(timed([&] { libvlc_media_player_stop(player); }), kPromptStop);
  libvlc_media_player_release(player);
  libvlc_release(instance);
  if (wantVideo) {
    // Drawn at the clip's own size: each kept picture must be one of its frames.
    EXPECT_FALSE(sink.kept.empty());
    for (const auto& picture : sink.kept) EXPECT_TRUE(testsupport::showsClip(picture, server.videoClip()));
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, RtspCodecTest,
                         ::testing::Values(CodecCase{"h264", "aac"}, CodecCase{"h265", "alaw"},
                                           CodecCase{"mjpeg", "mulaw"}, CodecCase{"mpeg4", "none"},
                                           CodecCase{"none", "aac"}),
                         [](const auto& info) {
                           return std::string(info.param.video) + "_" + info.param.audio;
                         });

}  // namespace
