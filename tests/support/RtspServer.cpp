#include "tests/support/RtspServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

const char* transportName(RtspServer::Transport t) {
  switch (t) {
    case RtspServer::Transport::tcp: return "tcp";
    case RtspServer::Transport::udp: return "udp";
    case RtspServer::Transport::any: return "any";
  }
  return "any";
}

}  // namespace

RtspServer::RtspServer() : RtspServer(Options{}) {}
RtspServer::RtspServer(Options options) : options_(std::move(options)) {}
RtspServer::~RtspServer() { stop(); }

std::string RtspServer::url(const std::string& path) const {
  return "rtsp://127.0.0.1:" + std::to_string(port_) + path;
}

void RtspServer::start(std::chrono::milliseconds timeout) {
  if (running()) return;
  const std::filesystem::path workDir = std::filesystem::path(QUILLORA_TEST_WORK_DIR) / "rtsp";
  std::filesystem::create_directories(workDir);

  // Close-on-exec everywhere: only the server's own copy of its stdin may outlive us, so that
  // closing ours (or our death) stops it.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("RtspServer: pipe failed");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw std::runtime_error("RtspServer: pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);

  const std::string script = std::string(QUILLORA_TEST_FIXTURES_DIR) + "/rtsp_server.py";
  std::vector<std::string> args = {"/usr/bin/python3",
                                   script,
                                   "--workdir",
                                   workDir.string(),
                                   "--protocols",
                                   transportName(options_.transport),
                                   "--video",
                                   options_.video,
                                   "--audio",
                                   options_.audio,
                                   "--duration",
                                   std::to_string(options_.durationSeconds),
                                   "--size",
                                   std::to_string(options_.width) + "x" +
                                       std::to_string(options_.height),
                                   "--lifetime",
                                   std::to_string(options_.lifetime.count()),
                                   "--server",
                                   options_.software == Options::Software::libVlc ? "libvlc"
                                                                                  : "gstreamer"};
  if (options_.auth != "none")
    args.insert(args.end(), {"--auth", options_.auth, "--user", options_.user, "--password", options_.password});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    throw std::runtime_error("RtspServer: cannot run /usr/bin/python3");
  }
  pid_ = pid;
  stdinFd_ = in[1];

  // Wait for "READY <port>".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buf[256];
    ssize_t got = ::read(out[0], buf, sizeof buf);
    if (got <= 0) break;
    line.append(buf, static_cast<std::size_t>(got));
  }
  // Then one "CONNECTION" line for each connection, read as the test asks.
  stdoutFd_ = out[0];
  ::fcntl(stdoutFd_, F_SETFL, O_NONBLOCK);
  const auto firstEnd = line.find('\n');
  if (firstEnd != std::string::npos)
    for (std::size_t i = firstEnd + 1; i < line.size(); ++i) connections_ += line[i] == '\n';
  // "READY <port> <clip>"
  if (line.rfind("READY ", 0) == 0) {
    char* rest = nullptr;
    port_ = static_cast<int>(std::strtol(line.c_str() + 6, &rest, 10));
    std::string clip = rest ? std::string(rest) : std::string();
    clip.erase(0, clip.find_first_not_of(' '));
    clip.erase(clip.find_last_not_of(" \n") + 1);
    if (clip != "-") videoClip_ = clip;
  }
  if (port_ <= 0) {
    kill();
    throw std::runtime_error("RtspServer: not ready: " + line);
  }
}

int RtspServer::connections() {
  readConnections();
  return connections_;
}

void RtspServer::readConnections() {
  if (stdoutFd_ < 0) return;
  char buf[256];
  for (;;) {
    const ssize_t got = ::read(stdoutFd_, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) connections_ += buf[i] == '\n';
  }
}

void RtspServer::reap(std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void RtspServer::closeOutput() {
  readConnections();
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
  stdoutFd_ = -1;
}

void RtspServer::stop() {
  if (stdinFd_ >= 0) {
    ::close(stdinFd_);
    stdinFd_ = -1;
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);  // a frozen server handles SIGTERM once it runs again
    reap(std::chrono::seconds(2));
  }
  closeOutput();
}

void RtspServer::freeze() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void RtspServer::kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (stdinFd_ >= 0) {
    ::close(stdinFd_);
    stdinFd_ = -1;
  }
  closeOutput();
}

}  // namespace testsupport
