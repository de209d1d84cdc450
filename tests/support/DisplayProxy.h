#pragma once
// A display of its own in front of an X server, for a test that takes the server away from its
// clients at a moment it chooses: every connection to the proxy's display is relayed to the
// server (with the descriptors passed along, as MIT-SHM's fd passing needs), and the requests
// that clients send are read as they pass. A cut closes every connection at once and refuses
// new ones, which is what the clients see of a server that dies; the server itself goes on.
//
//   DisplayProxy proxy(display.name());
//   proxy.cutAt([](const DisplayProxy::Request& r) { return r.major == DisplayProxy::kCreateWindow; });
//   app.setDisplay(proxy.name());
//
// Local connections only: it takes a display number as an X server does (its lock file and its
// abstract socket) and reaches the server through the server's abstract or file socket.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class DisplayProxy {
 public:
  // Major opcodes of the core requests that tests name.
  static constexpr std::uint8_t kCreateWindow = 1;
  static constexpr std::uint8_t kMapWindow = 8;

  // A request as it passes: on the n-th connection (from 0), its index there (from 1).
  struct Request {
    int connection = 0;
    std::uint64_t index = 0;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;  // an extension's request, for major >= 128; a core request's data byte
    // What tells one kind of request from another: the major opcode, with the minor one for an
    // extension's.
    std::uint16_t kind() const { return major < 128 ? major : std::uint16_t(major << 8 | minor); }
  };
  using Rule = std::function<bool(const Request&)>;

  // Relays to the server of `serverDisplay` (":N"); throws std::runtime_error when it cannot
  // listen.
  explicit DisplayProxy(const std::string& serverDisplay);
  ~DisplayProxy();
  DisplayProxy(const DisplayProxy&) = delete;
  DisplayProxy& operator=(const DisplayProxy&) = delete;

  // ":<number>", for DISPLAY.
  const std::string& name() const { return name_; }

  // The first request that matches `rule` from now on is not relayed: the cut comes just before
  // it. Replaces an earlier rule.
  void cutAt(Rule rule);
  // A cut `delay` from now, unless one came first.
  void cutAfter(std::chrono::milliseconds delay);
  void cut();
  bool wasCut() const;
  // Waits until a cut (true), or for the timeout.
  bool waitForCut(std::chrono::milliseconds timeout) const;

  // The kinds of requests relayed so far, and a readable list of them (for messages).
  std::set<std::uint16_t> kindsSoFar() const;
  std::string describe() const;

 private:
  struct Connection;
  void acceptLoop();
  void relayRequests(Connection& c);
  void relayReplies(Connection& c);
  static void closeEnded(Connection& c);
  void cutLocked();

  std::string name_;
  std::string lockFile_;
  std::string serverPath_;  // the server's socket, abstract ('\0' first) or a file
  int listenFd_ = -1;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool cut_ = false;
  bool stopping_ = false;
  Rule rule_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Request> relayed_;
  std::thread acceptor_;
  std::thread timer_;
};

}  // namespace testsupport
