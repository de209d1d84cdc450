#pragma once
// A small HTTP/1.1 file server on 127.0.0.1 for integration tests: GET and HEAD of the files in
// one directory, with single byte ranges ("Range: bytes=a-b", "a-", "-n") so that libVLC can
// seek. The port is chosen by the system at start. Each response closes its connection.
// Bounded in time: a connection idle for `idleTimeout` is dropped, and the server stops serving
// after `lifetime`; stop() (or destruction) closes everything and joins its threads.
//
//   HttpStreamServer server(testsupport::testClip().parent_path());
//   server.start();
//   auto address = server.urlFor(testsupport::testClip().filename().string());
//   ... server.stop();
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HttpStreamServer {
 public:
  explicit HttpStreamServer(std::filesystem::path root,
                            std::chrono::milliseconds idleTimeout = std::chrono::seconds(5),
                            std::chrono::milliseconds lifetime = std::chrono::seconds(120));
  ~HttpStreamServer();
  HttpStreamServer(const HttpStreamServer&) = delete;
  HttpStreamServer& operator=(const HttpStreamServer&) = delete;

  void start();  // throws std::runtime_error when it cannot listen
  void stop();   // idempotent
  int port() const { return port_; }
  // "http://127.0.0.1:<port>/<name>"
  std::string urlFor(const std::string& name) const;
  // Requests answered so far (any status).
  int requestCount() const { return requests_; }

  // A loopback port with no listener at the moment of the call (bound, then closed).
  static int closedPort();

 private:
  void acceptLoop();
  void serve(int fd);

  std::filesystem::path root_;
  std::chrono::milliseconds idleTimeout_, lifetime_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread acceptThread_;
  std::mutex connectionsMutex_;
  std::vector<std::thread> connections_;
};

}  // namespace testsupport
