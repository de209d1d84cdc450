#include "tests/support/FaultyRtspServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

std::string cseqOf(const std::string& request) {
  for (const char* key : {"\r\nCSeq:", "\r\ncseq:", "\r\nCSEQ:"}) {
    const auto at = request.find(key);
    if (at == std::string::npos) continue;
    auto begin = request.find_first_not_of(' ', at + 7);
    auto end = request.find("\r\n", begin);
    if (begin != std::string::npos && end != std::string::npos) return request.substr(begin, end - begin);
  }
  return "0";
}

}  // namespace

const std::string& FaultyRtspServer::garbage() {
  // Clears the screen, colours it, sets the terminal title, moves the cursor back, rings the
  // bell; DEL, bytes that are no UTF-8, a C1 control sequence, an address with a password, NUL.
  static const std::string bytes =
      std::string("\x1b[2J\x1b[31mGARBAGE\x1b]0;title\x07\r\x08\x7f\xff\xfe\xc3 \xc2\x9b" "31m "
                  "rtsp://intruder:garbagepass@127.0.0.1/x ") +
      std::string(1, '\0') + "after NUL";
  return bytes;
}

FaultyRtspServer::FaultyRtspServer(Mode mode) : mode_(mode) {}

FaultyRtspServer::~FaultyRtspServer() { stop(); }

void FaultyRtspServer::start() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(wakeFd_, O_CLOEXEC) != 0)
    throw std::runtime_error("FaultyRtspServer: cannot listen");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { loop(); });
}

void FaultyRtspServer::stop() {
  if (thread_.joinable()) {
    const char byte = 0;
    (void)!::write(wakeFd_[1], &byte, 1);
    thread_.join();
  }
  for (int* fd : {&listenFd_, &wakeFd_[0], &wakeFd_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::string FaultyRtspServer::url(const std::string& path) const {
  return "rtsp://127.0.0.1:" + std::to_string(port_) + path;
}

std::string FaultyRtspServer::replyTo(const std::string& request) const {
  const std::string cseq = "CSeq: " + cseqOf(request) + "\r\n";
  switch (mode_) {
    case Mode::notFound:
      return "RTSP/1.0 404 Not Found\r\n" + cseq + "\r\n";
    case Mode::unauthorized:
      return "RTSP/1.0 401 Unauthorized\r\n" + cseq +
             "WWW-Authenticate: Digest realm=\"camera\", nonce=\"0123456789abcdef\"\r\n"
             "WWW-Authenticate: Basic realm=\"camera\"\r\n\r\n";
    case Mode::garbage:
      // A status line whose reason phrase, and a header whose value, are the garbage.
      return "RTSP/1.0 404 " + garbage() + "\r\n" + cseq + "X-Garbage: " + garbage() + "\r\n\r\n";
    case Mode::refusesTransport:
      if (request.rfind("OPTIONS ", 0) == 0)
        return "RTSP/1.0 200 OK\r\n" + cseq + "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n\r\n";
      if (request.rfind("DESCRIBE ", 0) == 0) {
        const std::string sdp =
            "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=stream\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
            "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track0\r\n";
        return "RTSP/1.0 200 OK\r\n" + cseq + "Content-Base: " + url() + "/\r\n" +
               "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) +
               "\r\n\r\n" + sdp;
      }
      return "RTSP/1.0 461 Unsupported Transport\r\n" + cseq + "\r\n";
    case Mode::silent:
      break;
  }
  return {};
}

void FaultyRtspServer::loop() {
  std::map<int, std::string> clients;  // fd -> bytes of the request being read
  for (;;) {
    std::vector<pollfd> fds{{wakeFd_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (const auto& [fd, _] : clients) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
    if (fds[0].revents != 0) break;
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        ++connections_;
        clients[fd];
      }
    }
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      char buf[4096];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fd);
        clients.erase(fd);
        continue;
      }
      std::string& pending = clients[fd];
      pending.append(buf, static_cast<std::size_t>(n));
      for (auto end = pending.find("\r\n\r\n"); end != std::string::npos; end = pending.find("\r\n\r\n")) {
        const std::string reply = replyTo(pending.substr(0, end + 4));
        pending.erase(0, end + 4);
        if (!reply.empty()) (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      if (mode_ == Mode::garbage) {  // nothing sensible follows
        ::close(fd);
        clients.erase(fd);
      }
    }
  }
  for (const auto& [fd, _] : clients) ::close(fd);
}

}  // namespace testsupport
