#include "tests/support/DisplayProxy.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr int kMaxPassedFds = 64;

// An AF_UNIX address: a leading '\0' names an abstract socket.
socklen_t unixAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
  return socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
}

int connectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  const socklen_t length = unixAddress(path, address);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Receives what is there, with the descriptors passed along with it. 0 at the end, -1 on error.
ssize_t receive(int fd, std::vector<char>& data, std::vector<int>& fds) {
  data.resize(64 * 1024);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
  iovec io{data.data(), data.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  do n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    const int* passed = reinterpret_cast<const int*>(CMSG_DATA(c));
    fds.insert(fds.end(), passed, passed + count);
  }
  data.resize(std::size_t(n));
  return n;
}

// Sends all of `size` bytes, the descriptors with the first of them; closes ours of them.
bool send(int fd, const char* data, std::size_t size, std::vector<int>& fds) {
  bool ok = true;
  while (ok && (size > 0 || !fds.empty())) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
    iovec io{const_cast<char*>(data), size};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    if (!fds.empty()) {
      message.msg_control = control;
      message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&message);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    ok = n >= 0;
    for (int passed : fds) ::close(passed);
    fds.clear();
    if (ok) {
      data += n;
      size -= std::size_t(n);
    }
  }
  return ok;
}

// Reads a client's byte stream as it passes: the connection set-up first, then requests of
// 4-byte units, whose length is in their header (or, when that is 0, in the 4 bytes after it:
// BIG-REQUESTS). A header is held back until it is whole, so that a request can be stopped
// before any of its bytes reach the server.
class RequestReader {
 public:
  // Takes `size` bytes: appends to `out` those to relay, and calls `seen` with each request
  // whose header is whole; when that answers false, stops before that request and answers false.
  template <class Seen>
  bool read(const char* data, std::size_t size, std::string& out, Seen seen) {
    for (std::size_t i = 0; i < size;) {
      if (body_ > 0) {
        const std::size_t n = std::min(body_, size - i);
        out.append(data + i, n);
        i += n;
        body_ -= n;
        continue;
      }
      header_.push_back(data[i++]);
      if (!setUp_) {
        if (header_.size() < 12) continue;
        littleEndian_ = header_[0] == 'l';
        body_ = pad(word16(6)) + pad(word16(8));  // authorisation name and data
        setUp_ = true;
      } else {
        if (header_.size() < 4 || (header_.size() < 8 && word16(2) == 0)) continue;
        const std::size_t length = 4 * (header_.size() == 4 ? word16(2) : word32(4));
        if (!seen(std::uint8_t(header_[0]), std::uint8_t(header_[1]))) return false;
        body_ = length > header_.size() ? length - header_.size() : 0;
      }
      out += header_;
      header_.clear();
    }
    return true;
  }

 private:
  static std::size_t pad(std::size_t n) { return (n + 3) & ~std::size_t(3); }
  std::size_t byte(std::size_t at) const { return std::uint8_t(header_[at]); }
  std::size_t word16(std::size_t at) const {
    return littleEndian_ ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1);
  }
  std::size_t word32(std::size_t at) const {
    return littleEndian_ ? word16(at) | word16(at + 2) << 16 : word16(at) << 16 | word16(at + 2);
  }

  bool setUp_ = false;
  bool littleEndian_ = true;
  std::string header_;
  std::size_t body_ = 0;
};

}  // namespace

struct DisplayProxy::Connection {
  int index = 0;
  int clientFd = -1;
  int serverFd = -1;
  std::thread requests, replies;
};

DisplayProxy::DisplayProxy(const std::string& serverDisplay) {
  const std::string number = serverDisplay.substr(serverDisplay.find(':') + 1);
  serverPath_ = std::string(1, '\0') + "/tmp/.X11-unix/X" + number;
  if (const int probe = connectTo(serverPath_); probe >= 0)
    ::close(probe);
  else
    serverPath_ = "/tmp/.X11-unix/X" + number;

  // A display number as an X server takes one: its lock file (which servers that pick their
  // own number respect) and its abstract socket, which clients try first.
  for (int n = 200 + ::getpid() % 400, tries = 0; tries < 200 && listenFd_ < 0; ++n, ++tries) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const int lockFd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (lockFd < 0) continue;
    char pid[16];
    const int length = std::snprintf(pid, sizeof pid, "%10d\n", int(::getpid()));
    const bool written = ::write(lockFd, pid, std::size_t(length)) == length;
    ::close(lockFd);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t addressLength = unixAddress(std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(n), address);
    if (written && fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), addressLength) == 0 &&
        ::listen(fd, 16) == 0) {
      listenFd_ = fd;
      lockFile_ = lock;
      name_ = ":" + std::to_string(n);
    } else {
      if (fd >= 0) ::close(fd);
      ::unlink(lock.c_str());
    }
  }
  if (listenFd_ < 0) throw std::runtime_error("DisplayProxy: no display number to listen on");
  acceptor_ = std::thread([this] { acceptLoop(); });
}

DisplayProxy::~DisplayProxy() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cutLocked();
  }
  changed_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  if (timer_.joinable()) timer_.join();
  // No connection is added once the acceptor has ended.
  for (auto& c : connections_) {
    if (c->requests.joinable()) c->requests.join();
    if (c->replies.joinable()) c->replies.join();
    ::close(c->clientFd);
    ::close(c->serverFd);
  }
  ::close(listenFd_);
  ::unlink(lockFile_.c_str());
}

void DisplayProxy::cutAt(Rule rule) {
  std::lock_guard lock(mutex_);
  rule_ = std::move(rule);
}

void DisplayProxy::cutAfter(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  if (timer_.joinable() || cut_) return;
  timer_ = std::thread([this, at = std::chrono::steady_clock::now() + delay] {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, at, [&] { return cut_; })) cutLocked();
  });
}

void DisplayProxy::cut() {
  std::lock_guard lock(mutex_);
  cutLocked();
}

void DisplayProxy::cutLocked() {
  if (!cut_) {
    cut_ = true;
    changed_.notify_all();
  }
  // Shut down, not closed: the relaying threads still hold the descriptors.
  ::shutdown(listenFd_, SHUT_RDWR);
  for (auto& c : connections_) {
    ::shutdown(c->clientFd, SHUT_RDWR);
    ::shutdown(c->serverFd, SHUT_RDWR);
  }
}

bool DisplayProxy::wasCut() const {
  std::lock_guard lock(mutex_);
  return cut_;
}

bool DisplayProxy::waitForCut(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return cut_; });
}

std::set<std::uint16_t> DisplayProxy::kindsSoFar() const {
  std::lock_guard lock(mutex_);
  std::set<std::uint16_t> kinds;
  for (const Request& r : relayed_) kinds.insert(r.kind());
  return kinds;
}

std::string DisplayProxy::describe() const {
  std::lock_guard lock(mutex_);
  std::ostringstream text;
  text << relayed_.size() << " requests relayed" << (cut_ ? ", then cut" : "") << "; the first and last (connection:index major.minor):";
  for (std::size_t i = 0; i < relayed_.size(); ++i) {
    if (i == 40 && relayed_.size() > 60) {
      text << " ...";
      i = relayed_.size() - 20;
    }
    const Request& r = relayed_[i];
    text << ' ' << r.connection << ':' << r.index << ' ' << int(r.major) << '.' << int(r.minor);
  }
  return text.str();
}

void DisplayProxy::acceptLoop() {
  for (;;) {
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (client < 0 || cut_) {
      if (client >= 0) ::close(client);
      // A cut refuses new connections, as no server listens any more.
      if (cut_ || stopping_) return;
      continue;
    }
    const int server = connectTo(serverPath_);
    if (server < 0) {
      ::close(client);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->index = int(connections_.size());
    c->clientFd = client;
    c->serverFd = server;
    Connection& connection = *c;
    connections_.push_back(std::move(c));
    connection.requests = std::thread([this, &connection] { relayRequests(connection); });
    connection.replies = std::thread([this, &connection] { relayReplies(connection); });
  }
}

// One side ended its connection (or a cut did): the other side sees it end too.
void DisplayProxy::closeEnded(Connection& c) {
  ::shutdown(c.clientFd, SHUT_RDWR);
  ::shutdown(c.serverFd, SHUT_RDWR);
}

void DisplayProxy::relayRequests(Connection& c) {
  RequestReader reader;
  std::uint64_t index = 0;
  std::vector<char> data;
  std::vector<int> fds;
  std::string out;
  for (;;) {
    if (receive(c.clientFd, data, fds) <= 0) break;
    out.clear();
    bool goOn = true;
    {
      std::lock_guard lock(mutex_);
      if (cut_) break;
      goOn = reader.read(data.data(), data.size(), out, [&](std::uint8_t major, std::uint8_t minor) {
        const Request request{c.index, ++index, major, minor};
        if (rule_ && rule_(request)) return false;
        relayed_.push_back(request);
        return true;
      });
    }
    // Descriptors go with the bytes they came with (held back while a header is not whole).
    if (!out.empty() && !send(c.serverFd, out.data(), out.size(), fds)) break;
    if (!goOn) {
      cut();
      break;
    }
  }
  for (int fd : fds) ::close(fd);
  closeEnded(c);
}

void DisplayProxy::relayReplies(Connection& c) {
  std::vector<char> data;
  std::vector<int> fds;
  while (receive(c.serverFd, data, fds) > 0 && send(c.clientFd, data.data(), data.size(), fds)) {
  }
  for (int fd : fds) ::close(fd);
  closeEnded(c);
}

}  // namespace testsupport
