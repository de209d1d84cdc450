// The main function of every test program. Besides running the tests, it checks as the process
// ends that nothing the tests started is still running: no thread (libVLC's, a server's, a
// watcher's) and no child process (a stream server, the application). Such leftovers make
// LeakSanitizer and ThreadSanitizer look at a process that is still changing, and mean a
// teardown that does not wait for what it stopped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/FrameWait.h"

namespace {

// ThreadSanitizer's runtime starts a thread of its own with the first thread of the program.
#if defined(__SANITIZE_THREAD__)
constexpr int kRuntimeThreads = 1;
#else
constexpr int kRuntimeThreads = 0;
#endif

int threadsAtStart = 1;

void listThreads() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    std::fprintf(stderr, "  thread %s (%s)\n", task.path().filename().c_str(), name.c_str());
  }
}

// Runs after the static objects made during the tests are destroyed (registered before them).
void checkNothingLeftRunning() {
  const int allowed = threadsAtStart + kRuntimeThreads;
  // A thread that was joined may still be listed for a moment while the kernel lets it go.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (testsupport::threadCount() > allowed && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  bool clean = true;
  if (const int threads = testsupport::threadCount(); threads > allowed) {
    std::fprintf(stderr, "FAILED at exit: %d threads still run, %d expected:\n", threads, allowed);
    listThreads();
    clean = false;
  }
  int status = 0;
  const pid_t child = ::waitpid(-1, &status, WNOHANG);
  if (child == 0 || child > 0) {
    std::fprintf(stderr, "FAILED at exit: a child process %s\n",
                 child == 0 ? "still runs" : "ended without being waited for");
    clean = false;
  } else if (errno != ECHILD) {
    std::perror("waitpid");
  }
  if (!clean) {
    std::fflush(stderr);
    ::_exit(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  threadsAtStart = testsupport::threadCount();
  ::testing::InitGoogleTest(&argc, argv);
  std::atexit(checkNothingLeftRunning);
  return RUN_ALL_TESTS();
}
