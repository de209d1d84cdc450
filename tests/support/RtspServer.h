#pragma once
// GStreamer's RTSP server (tests/fixtures/rtsp_server.py, run with Debian's /usr/bin/python3),
// or libVLC's own RTSP stream output, on 127.0.0.1, on a port picked when it starts. It serves one mount, "/stream",
// with a 25 fps clip (320x240 unless asked otherwise) of ffmpeg's testsrc2 pattern (never black)
// in the chosen codecs, made once per build directory under QUILLORA_TEST_WORK_DIR.
//
// Bounded in time: start() gives up after its timeout, the server quits by itself after its
// lifetime, and when this object (or the whole test process) goes away.
//
//   RtspServer server({.transport = RtspServer::Transport::tcp});
//   server.start();
//   auto address = server.url();   // rtsp://127.0.0.1:<port>/stream
//   ... server.kill();             // a loss in mid-stream
//   server.connections();          // RTSP connections opened by clients
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace testsupport {

class RtspServer {
 public:
  // Which lower transports the server allows for RTP.
  enum class Transport { tcp, udp, any };
  struct Options {
    Transport transport = Transport::any;
    std::string video = "h264";  // h264, h265, mjpeg, mpeg4, none
    std::string audio = "none";  // aac, alaw, mulaw, none
    int durationSeconds = 30;
    int width = 320, height = 240;  // of the video
    std::chrono::seconds lifetime{180};
    // Who may watch: "none" (anyone), or only `user` with `password` by "basic" or "digest"
    // authentication.
    std::string auth = "none";
    std::string user = "viewer";
    std::string password{};
    // Who serves the stream: GStreamer's RTSP server, or libVLC's own RTSP stream output
    // (#rtp{sdp=rtsp://...}), which takes RTP over UDP only, serves the video only, ignores
    // `transport` and `auth`, and reports no connections.
    enum class Software { gstreamer, libVlc } software = Software::gstreamer;
  };

  RtspServer();
  explicit RtspServer(Options options);
  ~RtspServer();
  RtspServer(const RtspServer&) = delete;
  RtspServer& operator=(const RtspServer&) = delete;

  // Throws std::runtime_error when the server is not ready within the timeout (the first start
  // of a codec also encodes its clip).
  void start(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Asks the server to quit and waits for it (SIGKILL after two seconds). Idempotent.
  void stop();
  // Kills the server at once, as a crash or a power loss of the camera would.
  void kill();
  // Stops the server process without closing its sockets (SIGSTOP): its clients block on
  // the network. stop() and kill() end a frozen server as well.
  void freeze();

  // The RTSP connections that clients have opened so far (all of them once the server has
  // stopped). On the thread that owns this object.
  int connections();

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  // The video clip that the server streams (empty without video), e.g. to serve it otherwise.
  const std::filesystem::path& videoClip() const { return videoClip_; }
  // "rtsp://127.0.0.1:<port><path>"
  std::string url(const std::string& path = "/stream") const;

 private:
  void reap(std::chrono::milliseconds grace);
  void readConnections();  // what the server has reported on its output so far
  void closeOutput();

  Options options_;
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  int connections_ = 0;
  int port_ = 0;
  std::filesystem::path videoClip_;
};

}  // namespace testsupport
