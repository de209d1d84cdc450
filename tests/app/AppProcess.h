#pragma once
// The built application run as a child process from a bundle directory of the test's own (a copy
// of the executable beside its script bundle), with its standard output and error in files.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

class AppProcess {
 public:
  // Copies (or links) the executable into `bundleDir`.
  explicit AppProcess(std::filesystem::path bundleDir);
  ~AppProcess();  // kills a child still running

  void writeBundle(const std::string& text) const;
  // The X display the application is started on; none (the default) starts it headless,
  // whatever display the test itself runs on.
  void setDisplay(std::optional<std::string> display) { display_ = std::move(display); }
  // The child gets the test's environment with the display chosen above and the leak
  // suppressions of tests/lsan.supp.
  void start(const std::vector<std::string>& arguments = {});
  void signal(int sig) const;
  // The exit status once the child ended within the timeout (SIGKILL and none otherwise).
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  bool running() const;
  // The state letter of /proc/<pid>/stat ('T' while stopped), or '?'.
  char state() const;
  // Whether a signal sent to the process is pending there, not yet taken (nor discarded).
  bool signalPending(int sig) const;
  // Whether the application's main thread blocks `sig`, as it does once it handles it (before,
  // the signal's default action applies; SIGTSTP is even dropped in an orphaned process group).
  bool blocks(int sig) const;

  std::string standardOutput() const;
  std::string standardError() const;
  // Lines of standard error that the application writes as errors ("error: ...").
  std::vector<std::string> errorLines() const;

  const std::filesystem::path& bundleDir() const { return bundleDir_; }
  pid_t pid() const { return pid_; }

 private:
  std::filesystem::path bundleDir_;
  std::optional<std::string> display_;
  pid_t pid_ = -1;
};

// Polls `done` every 20 ms until it answers true or the timeout passes; answers done().
template <class F>
bool eventually(F done, std::chrono::milliseconds timeout) {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return done();
    ::usleep(20'000);
  }
  return true;
}

}  // namespace apptest
