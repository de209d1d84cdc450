/*
 * Runs the built application as a forked child from a bundle directory of the test's own, sending
 * its standard output and error to files there, and observes it through /proc and those files. The
 * constructor places the executable, writeBundle and setDisplay prepare the run, and start forks
 * and execs it. pid_ is the state every other method shares. waitForExit and the destructor reap
 * the child, and waitForExit sets pid_ back to -1. signal, running, state, signalPending and
 * blocks read or act on /proc/<pid_>, so after waitForExit running answers false and signal does
 * nothing.
 */
#include "AppProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace apptest {

namespace fs = std::filesystem;

namespace {
// A file that cannot be opened, such as the /proc entry of a process that is gone, inserts nothing
// and yields an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

// The old target is removed first because create_hard_link fails on an existing path. When linking
// fails, copy_file (without an error_code) throws if copying fails too.
AppProcess::AppProcess(fs::path bundleDir) : bundleDir_(std::move(bundleDir)) {
  fs::create_directories(bundleDir_);
  const fs::path target = bundleDir_ / "Quillora";
  std::error_code ec;
  fs::remove(target, ec);
  // The main bundle is the executable's own directory, so the test needs a copy of its own.
  fs::create_hard_link(QUILLORA_EXECUTABLE, target, ec);
  if (ec) fs::copy_file(QUILLORA_EXECUTABLE, target);
}

// The child is killed and reaped so that no zombie outlives the test.
AppProcess::~AppProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void AppProcess::writeBundle(const std::string& text) const {
  std::ofstream(bundleDir_ / "main.jsbundle", std::ios::binary) << text;
}

// argv[0] is the bundle copy's path, followed by `arguments`.
void AppProcess::start(const std::vector<std::string>& arguments) {
  const std::string executable = (bundleDir_ / "Quillora").string();
  const std::string out = (bundleDir_ / "stdout.txt").string(), err = (bundleDir_ / "stderr.txt").string();
  std::vector<std::string> args = {executable};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers point into `args`, which stays alive in the forked child's copy of memory until
  // execve.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Built before the fork: the child of a threaded process only execs.
  std::vector<std::string> environment;
  // The test's own LSAN_OPTIONS values are appended after a ':', so LSAN_OPTIONS=verbosity=1
  // becomes LSAN_OPTIONS=suppressions=…/lsan.supp:verbosity=1.
  std::string leakOptions = "LSAN_OPTIONS=suppressions=" QUILLORA_TEST_FIXTURES_DIR "/../lsan.supp";
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (entry.rfind("LSAN_OPTIONS=", 0) == 0)
      leakOptions += ":" + std::string(entry.substr(entry.find('=') + 1));
    else if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
      environment.emplace_back(entry);
  }
  environment.push_back(leakOptions);
  if (display_) environment.push_back("DISPLAY=" + *display_);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The parent returns at once with pid_ set. Only the child runs the block below.
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both output files are truncated on each start, and standard input reads /dev/null. If execve
    // fails, the child leaves through _exit(127), which waitForExit reports as exit status 127.
    const int inFd = ::open("/dev/null", O_RDONLY);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::dup2(inFd, 0);
    // The test process may block signals (gtest's threads); the application starts clean.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(executable.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
}

// The pid_ > 0 guard matters because kill with -1 would signal every process the test may reach.
void AppProcess::signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

// Polls waitpid with WNOHANG every 20 ms through eventually. On timeout the child is killed and
// reaped. Either way pid_ becomes -1, so a second call answers nullopt. The raw status is decoded
// with WIFEXITED and WEXITSTATUS, as exitedWithZero does.
std::optional<int> AppProcess::waitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  const bool ended = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return std::nullopt;
  }
  pid_ = -1;
  return status;
}

// 'Z' is a child that has ended but is not yet reaped, and '?' is no readable /proc entry. Both
// count as not running.
bool AppProcess::running() const {
  const char s = pid_ > 0 ? state() : '?';
  return s != '?' && s != 'Z' && s != 'X';
}

// Parses after the last ')' because the command name in parentheses may hold spaces or ')'. In
// "1234 (a b) S 1" the close is at index 9, and index 11 is 'S'.
char AppProcess::state() const {
  const std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Bit sig-1 of the mask stands for signal sig. SIGTERM (15) is bit 14, 0x4000. stoull skips the
// tab after "ShdPnd:". The answer is false when the line or the file is missing.
bool AppProcess::signalPending(int sig) const {
  std::istringstream status(readFile("/proc/" + std::to_string(pid_) + "/status"));
  for (std::string line; std::getline(status, line);) {
    // Signals sent to the process (not to one of its threads), as a hexadecimal mask.
    if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  }
  return false;
}

bool AppProcess::blocks(int sig) const {
  // Until it runs the application, the child has the mask it was forked with (ThreadSanitizer
  // forks with every signal blocked).
  std::error_code ec;
  const auto proc = "/proc/" + std::to_string(pid_);
  // Until execve, /proc/<pid>/exe is still the test executable, so the answer is false. On error,
  // read_symlink returns an empty path, which never equals the copy.
  if (fs::read_symlink(proc + "/exe", ec) != bundleDir_ / "Quillora") return false;
  std::istringstream status(readFile(proc + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

// These can be read while the child runs, giving what it has written so far.
std::string AppProcess::standardOutput() const { return readFile(bundleDir_ / "stdout.txt"); }
std::string AppProcess::standardError() const { return readFile(bundleDir_ / "stderr.txt"); }

// Only lines that begin with "error: " or "fatal: " are kept.
std::vector<std::string> AppProcess::errorLines() const {
  std::vector<std::string> lines;
  std::istringstream in(standardError());
  for (std::string line; std::getline(in, line);)
    if (line.rfind("error: ", 0) == 0 || line.rfind("fatal: ", 0) == 0) lines.push_back(line);
  return lines;
}

}  // namespace apptest
