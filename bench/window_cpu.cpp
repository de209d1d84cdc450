// CPU cost of the desktop window: the application showing 16 player views (320x240 streams in a
// 4 x 4 grid of 320x240 views, a 1280x960 window) on an X server of its own (Xvfb), against the
// same scene headless. Each round runs the executable once per side, alternating which side goes
// first; CPU time (user + system, all threads, from /proc) is taken over a fixed span after a
// warm-up span. Prints each round, the pair-by-pair ratios and their median; the first round
// warms caches and is not counted. The window's own threads, where it does its work (the main
// thread, and the "desktop" thread that calls SDL and Xlib for it), are shown apart: their
// figures are less noisy than the whole process's. The machine's load average is
// printed beside each round: on a loaded machine the ratio shrinks (the window's work waits less
// than the decoders' does).
// Usage: window_cpu [rounds]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppProcess.h"
#include "platform/uikit/XConnectionWatch.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/TestClip.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kColumns = 4, kRows = 4;
constexpr int kViewWidth = 320, kViewHeight = 240;
constexpr auto kWarmUp = 5s;     // connections, first pictures, the resume checks
constexpr auto kMeasured = 10s;  // within the 20 s clip

std::string scene(const std::string& address) {
  nlohmann::json views = nlohmann::json::array();
  for (int i = 0; i < kColumns * kRows; ++i)
    views.push_back({{"module", "RuveDirEvavod"},
                     {"frame", {(i % kColumns) * kViewWidth, (i / kColumns) * kViewHeight, kViewWidth, kViewHeight}},
                     {"props", {{"url", address}, {"paused", false}}}});
  return nlohmann::json{{"components", {{"main", views}}}}.dump();
}

// User plus system time of the process and all its threads, in seconds; of one thread when
// `thread` is given.
double cpuSeconds(pid_t pid, std::optional<pid_t> thread = std::nullopt) {
  std::ifstream in("/proc/" + std::to_string(pid) + (thread ? "/task/" + std::to_string(*thread) : "") + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> f;
  for (std::string s; fields >> s;) f.push_back(s);
  if (f.size() < 13) return -1;
  return (std::stod(f[11]) + std::stod(f[12])) / double(::sysconf(_SC_CLK_TCK));
}

// The main thread's CPU seconds, and the "desktop" thread's when there is one.
double windowThreadsSeconds(pid_t pid) {
  double seconds = cpuSeconds(pid, pid);
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == platform::uikit::xwatch::kThreadName) seconds += cpuSeconds(pid, std::stoi(task.path().filename().string()));
  }
  return seconds;
}

struct Usage {
  double process = -1, windowThreads = -1;  // percent of one core
};

// What the application uses over the measured span; -1 when it failed.
Usage run(apptest::AppProcess& app, const std::optional<std::string>& display) {
  app.setDisplay(display);
  app.start({"--screen-size=" + std::to_string(kColumns * kViewWidth) + "x" + std::to_string(kRows * kViewHeight)});
  std::this_thread::sleep_for(kWarmUp);
  const double before = cpuSeconds(app.pid()), threadsBefore = windowThreadsSeconds(app.pid());
  const auto start = Clock::now();
  std::this_thread::sleep_for(kMeasured);
  const double after = cpuSeconds(app.pid()), threadsAfter = windowThreadsSeconds(app.pid());
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  app.signal(SIGTERM);
  const auto status = app.waitForExit(30s);
  const bool clean = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0 && app.errorLines().empty() &&
                     app.standardError().find("without a window") == std::string::npos &&
                     app.standardError().find("without one") == std::string::npos;
  if (!clean || before < 0 || after < 0 || threadsBefore < 0 || threadsAfter < 0) {
    std::printf("the application did not run cleanly:\n%s\n", app.standardError().c_str());
    return {};
  }
  return {(after - before) / wall * 100, (threadsAfter - threadsBefore) / wall * 100};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The 1-minute load average, with a warning when it is over half the cores.
std::string load() {
  double average[1] = {0};
  if (getloadavg(average, 1) != 1) return "load ?";
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  char text[96];
  std::snprintf(text, sizeof text, "load %.2f on %ld cores%s", average[0], cores,
                average[0] > cores / 2.0 ? " (WARNING: a loaded machine, the ratio reads low)" : "");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each round as it ends
  const auto clip = testsupport::testClip();
  testsupport::HttpStreamServer server(clip.parent_path(), 5s, std::chrono::seconds(60 + 40 * (rounds + 1)));
  server.start();
  const auto address = server.urlFor(clip.filename().string());
  testsupport::VirtualDisplay display(kColumns * kViewWidth + 64, kRows * kViewHeight + 64);
  apptest::AppProcess app(std::filesystem::path(QUILLORA_BENCH_WORK_DIR) / "window_cpu");
  app.writeBundle(scene(address));
  std::printf("%d views of %dx%d on %s, display %s; CPU over %lld s after %lld s\n", kColumns * kRows,
              testsupport::kTestClipWidth, testsupport::kTestClipHeight, address.c_str(), display.name().c_str(),
              static_cast<long long>(kMeasured.count()), static_cast<long long>(kWarmUp.count()));

  std::vector<double> ratios, windowThreadsAdded;
  for (int i = 0; i <= rounds; ++i) {
    Usage windowed, headless;
    if (i % 2 == 0) {
      headless = run(app, std::nullopt);
      windowed = run(app, display.name());
    } else {
      windowed = run(app, display.name());
      headless = run(app, std::nullopt);
    }
    if (windowed.process < 0 || headless.process < 0) return 1;
    const double ratio = windowed.process / headless.process;
    std::printf("%s %d: headless %.1f%% of a core, window %.1f%%, ratio %.3f; main and desktop threads %.2f%% and %.2f%%; %s\n",
                i == 0 ? "warm-up" : "round", i, headless.process, windowed.process, ratio, headless.windowThreads,
                windowed.windowThreads, load().c_str());
    if (i > 0) {
      ratios.push_back(ratio);
      windowThreadsAdded.push_back(windowed.windowThreads - headless.windowThreads);
    }
  }
  std::printf("median ratio window/headless: %.3f (the window adds %+.1f%%); the main and desktop threads' share: %+.2f%% of a "
              "core; %s\n",
              median(ratios), (median(ratios) - 1) * 100, median(windowThreadsAdded), load().c_str());
  return 0;
}
