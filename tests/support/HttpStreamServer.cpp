#include "tests/support/HttpStreamServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

int bindLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Waits until fd is ready for `events`; false on timeout or when `stopping` is raised.
bool waitFor(int fd, short events, Clock::time_point deadline, const std::atomic<bool>& stopping) {
  while (!stopping) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 50)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
  return false;
}

struct Range {
  std::uint64_t first, last;  // inclusive
};

// Parses "bytes=a-b" / "bytes=a-" / "bytes=-n" against the size. None: not satisfiable.
std::optional<Range> parseRange(const std::string& value, std::uint64_t size) {
  if (value.rfind("bytes=", 0) != 0 || size == 0) return std::nullopt;
  const std::string spec = value.substr(6);
  const auto dash = spec.find('-');
  if (dash == std::string::npos || spec.find(',') != std::string::npos) return std::nullopt;
  const std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
  try {
    if (a.empty()) {
      const std::uint64_t n = std::stoull(b);
      if (n == 0) return std::nullopt;
      return Range{n >= size ? 0 : size - n, size - 1};
    }
    const std::uint64_t first = std::stoull(a);
    if (first >= size) return std::nullopt;
    std::uint64_t last = b.empty() ? size - 1 : std::stoull(b);
    if (last < first) return std::nullopt;
    return Range{first, std::min(last, size - 1)};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string contentType(const std::filesystem::path& path) {
  const auto ext = path.extension().string();
  if (ext == ".ts") return "video/mp2t";
  if (ext == ".mp4") return "video/mp4";
  if (ext == ".mkv") return "video/x-matroska";
  return "application/octet-stream";
}

}  // namespace

HttpStreamServer::HttpStreamServer(std::filesystem::path root, std::chrono::milliseconds idleTimeout,
                                   std::chrono::milliseconds lifetime)
    : root_(std::move(root)), idleTimeout_(idleTimeout), lifetime_(lifetime) {}

HttpStreamServer::~HttpStreamServer() { stop(); }

void HttpStreamServer::start() {
  if (acceptThread_.joinable()) return;
  listenFd_ = bindLoopback(0);
  if (listenFd_ >= 0 && ::listen(listenFd_, 16) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
  }
  if (listenFd_ < 0)
    throw std::runtime_error(std::string("HttpStreamServer: cannot listen: ") + std::strerror(errno));
  port_ = boundPort(listenFd_);
  stopping_ = false;
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

void HttpStreamServer::stop() {
  stopping_ = true;
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(connectionsMutex_);
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

std::string HttpStreamServer::urlFor(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

int HttpStreamServer::closedPort() {
  const int fd = bindLoopback(0);
  if (fd < 0) throw std::runtime_error("HttpStreamServer: cannot bind a loopback port");
  const int port = boundPort(fd);
  ::close(fd);
  return port;
}

void HttpStreamServer::acceptLoop() {
  const auto end = Clock::now() + lifetime_;
  while (!stopping_ && Clock::now() < end) {
    if (!waitFor(listenFd_, POLLIN, end, stopping_)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(connectionsMutex_);
    connections_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
  // Refuse further connections at once rather than leave them in the backlog.
  ::close(listenFd_);
  listenFd_ = -1;
}

void HttpStreamServer::serve(int fd) {
  auto deadline = [this] { return Clock::now() + idleTimeout_; };
  // Request head.
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Room for the longest addresses that tests send (1 MiB).
    if (head.size() > 2 * 1024 * 1024 || !waitFor(fd, POLLIN, deadline(), stopping_)) return;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<std::size_t>(n));
  }
  ++requests_;
  std::istringstream lines(head.substr(0, head.find("\r\n\r\n")));
  std::string method, target, version, line;
  std::getline(lines, line);
  std::istringstream(line) >> method >> target >> version;
  std::string rangeHeader;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "range") rangeHeader = line.substr(line.find_first_not_of(' ', colon + 1));
  }

  auto send = [&](const char* data, std::size_t size) {
    while (size > 0) {
      if (!waitFor(fd, POLLOUT, deadline(), stopping_)) return false;
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  };
  auto respond = [&](const std::string& status, const std::string& headers) {
    const std::string text = "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n";
    return send(text.data(), text.size());
  };

  const auto query = target.find_first_of("?#");
  const std::string name = target.substr(0, query);
  const auto path = root_ / std::filesystem::path(name).relative_path();
  std::error_code ec;
  const bool safe = name.find("..") == std::string::npos && !name.empty() && name[0] == '/';
  if (method != "GET" && method != "HEAD") {
    respond("405 Method Not Allowed", "Content-Length: 0\r\n");
    return;
  }
  if (!safe || !std::filesystem::is_regular_file(path, ec)) {
    respond("404 Not Found", "Content-Length: 0\r\n");
    return;
  }
  const std::uint64_t size = std::filesystem::file_size(path, ec);
  Range range{0, size ? size - 1 : 0};
  std::string status = "200 OK";
  std::string headers = "Content-Type: " + contentType(path) + "\r\nAccept-Ranges: bytes\r\n";
  if (!rangeHeader.empty()) {
    const auto parsed = parseRange(rangeHeader, size);
    if (!parsed) {
      respond("416 Range Not Satisfiable",
              "Content-Range: bytes */" + std::to_string(size) + "\r\nContent-Length: 0\r\n");
      return;
    }
    range = *parsed;
    status = "206 Partial Content";
    headers += "Content-Range: bytes " + std::to_string(range.first) + "-" +
               std::to_string(range.last) + "/" + std::to_string(size) + "\r\n";
  }
  const std::uint64_t length = size ? range.last - range.first + 1 : 0;
  headers += "Content-Length: " + std::to_string(length) + "\r\n";
  if (!respond(status, headers) || method == "HEAD") return;

  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(range.first));
  std::uint64_t left = length;
  std::vector<char> chunk(64 * 1024);
  while (left > 0 && !stopping_) {
    const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, chunk.size()));
    in.read(chunk.data(), want);
    const auto got = in.gcount();
    if (got <= 0 || !send(chunk.data(), static_cast<std::size_t>(got))) return;
    left -= static_cast<std::uint64_t>(got);
  }
}

}  // namespace testsupport
