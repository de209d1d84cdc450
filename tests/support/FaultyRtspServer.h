#pragma once
// A loopback RTSP peer that never serves a stream, for the ways a camera fails to open: it
// answers every request with 404 or 401 (basic and digest challenges), says nothing, answers
// 404 with garbage (terminal escape sequences, control bytes, invalid UTF-8) for its reason
// phrase and a header, then closes the connection, or describes an H.264 stream and refuses
// every SETUP with 461 (Unsupported Transport). It counts the connections it accepts. The port is chosen by the system at start.
// Bounded in time: stop() (or destruction) closes every connection and joins its thread.
//
//   FaultyRtspServer server(FaultyRtspServer::Mode::notFound);
//   server.start();
//   ... server.url() ... server.connections()
#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class FaultyRtspServer {
 public:
  enum class Mode { notFound, unauthorized, silent, garbage, refusesTransport };

  explicit FaultyRtspServer(Mode mode);
  ~FaultyRtspServer();
  FaultyRtspServer(const FaultyRtspServer&) = delete;
  FaultyRtspServer& operator=(const FaultyRtspServer&) = delete;

  void start();  // throws std::runtime_error when it cannot listen
  void stop();   // idempotent
  // "rtsp://127.0.0.1:<port><path>"
  std::string url(const std::string& path = "/stream") const;
  int connections() const { return connections_; }

  // What the garbage mode sends, for tests that look for it elsewhere.
  static const std::string& garbage();

 private:
  void loop();
  std::string replyTo(const std::string& request) const;

  Mode mode_;
  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace testsupport
