// CPU time and resident memory of playing RTSP streams (H.264, 25 fps, over TCP, from this
// build's RTSP access), per view, in three ways, in one run:
//   - layer: the media-player layer, each player drawing into a view's layer;
//   - bare:  bare libVLC, one instance and player per view, drawing RV32 through video callbacks
//            into a buffer at the size libVLC's format callback offers (the decoder's padded
//            surface, 1920x1088 for 1080p, which libVLC scales the picture into);
//   - bare-visible: the same with the size fixed in advance to the video's own
//            (libvlc_video_set_format), as an application that knows it would: chroma
//            conversion only, no copy.
// Cases: 1 view of 1920x1080, 16 views of 320x240. Each side of a case runs in a child process
// of its own, so that its resident memory is its own: it starts the views, waits for every
// view's first picture, lets them play 1 s more, then measures process CPU time and pictures
// shown over the window and reads VmRSS at its end. A warm-up round comes first and is not
// counted; each round starts with another side. Prints every round and, per case, the
// pair-by-pair ratios of the layer to each bare side (min, median, max) of CPU time, of CPU
// time per picture shown (a side that falls behind drops pictures and so spends less) and of
// resident memory.
//   frame_cost [rounds] [seconds per window]
#include <unistd.h>
#include <sys/wait.h>
#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/View.h"
#include "platform/vlc/Media.h"
#include "platform/vlc/MediaPlayer.h"
#include "platform/vlc/PluginPath.h"
#include "tests/support/RtspServer.h"

using namespace std::chrono_literals;

namespace {

const char* const kMediaOptions[] = {":network-caching=200"};

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long residentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Bare libVLC: RV32 at the offered size into a private buffer, counting displayed pictures.
class BareView {
 public:
  // `width` 0: the size that the format callback is offered.
  BareView(const std::string& address, unsigned width, unsigned height) {
    // As the layer makes its instances ("--no-lua" among them), so that only drawing differs.
    const char* args[] = {"--rtsp-tcp", "--no-lua"};
    instance_ = libvlc_new(2, args);
    libvlc_media_t* media = libvlc_media_new_location(instance_, address.c_str());
    for (const char* option : kMediaOptions) libvlc_media_add_option(media, option);
    player_ = libvlc_media_player_new_from_media(media);
    libvlc_media_release(media);
    libvlc_video_set_callbacks(
        player_,
        [](void* opaque, void** planes) -> void* {
          planes[0] = static_cast<BareView*>(opaque)->buffer_.data();
          return nullptr;
        },
        nullptr, [](void* opaque, void*) { ++static_cast<BareView*>(opaque)->shown_; }, this);
    if (width != 0) {
      buffer_.assign(std::size_t{width} * height, 0);
      libvlc_video_set_format(player_, "RV32", width, height, width * 4);
    } else {
      libvlc_video_set_format_callbacks(
        player_,
        [](void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
           unsigned* lines) -> unsigned {
          std::memcpy(chroma, "RV32", 4);
          const unsigned stride = (*width + 15) / 16 * 16;
          pitches[0] = stride * 4;
          lines[0] = (*height + 15) / 16 * 16;
          static_cast<BareView*>(*opaque)->buffer_.assign(std::size_t{stride} * lines[0], 0);
          return 1;
        },
        nullptr);
    }
    libvlc_media_player_play(player_);
  }
  std::uint64_t shown() const { return shown_; }

 private:
  libvlc_instance_t* instance_ = nullptr;
  libvlc_media_player_t* player_ = nullptr;
  std::vector<std::uint32_t> buffer_;
  std::atomic<std::uint64_t> shown_{0};
};

// The layer: a player drawing into a view, made as the player view makes it.
class LayerView {
 public:
  LayerView(const std::string& address, unsigned, unsigned) {
    view_ = std::make_shared<platform::uikit::View>();
    player_ = platform::vlc::MediaPlayer::create({"--rtsp-tcp"});
    player_->setDrawable(view_);
    auto media =
        platform::vlc::Media::mediaWithURL(*platform::foundation::URL::fromString(address));
    for (const char* option : kMediaOptions) media->addOption(option);
    player_->setMedia(media);
    player_->play();
  }
  std::uint64_t shown() const { return view_->layer()->contentsGeneration(); }

 private:
  std::shared_ptr<platform::uikit::View> view_;
  std::shared_ptr<platform::vlc::MediaPlayer> player_;
};

// One side of one case, in this (child) process. Prints "cpu_seconds rss_kib pictures".
template <typename View>
int measure(const std::string& address, int views, double seconds, unsigned width = 0,
            unsigned height = 0) {
  platform::vlc::preparePluginSearchPath();
  std::vector<std::unique_ptr<View>> all;
  for (int i = 0; i < views; ++i) all.push_back(std::make_unique<View>(address, width, height));
  auto& queue = platform::dispatch::mainQueue();
  auto shown = [&] {
    std::uint64_t n = 0;
    for (const auto& v : all) n += v->shown();
    return n;
  };
  const bool started = queue.runUntil(
      [&] { return std::all_of(all.begin(), all.end(), [](auto& v) { return v->shown() > 0; }); },
      30s);
  if (!started) return 2;
  queue.runFor(1s);
  const std::uint64_t shownBefore = shown();
  const double cpuBefore = processCpuSeconds();
  queue.runFor(std::chrono::duration_cast<platform::dispatch::Duration>(
      std::chrono::duration<double>(seconds)));
  const double cpu = processCpuSeconds() - cpuBefore;
  const std::uint64_t pictures = shown() - shownBefore;
  std::printf("%.6f %ld %llu\n", cpu, residentKib(), static_cast<unsigned long long>(pictures));
  std::fflush(stdout);
  std::_Exit(0);  // teardown is not what is measured
}

struct Sample {
  double cpu = 0;
  long rssKib = 0;
  unsigned long long pictures = 0;
};

bool runChild(const char* side, const std::string& address, int views, double seconds, int width,
              int height, Sample& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    const std::string viewsArg = std::to_string(views), secondsArg = std::to_string(seconds);
    const std::string widthArg = std::to_string(width), heightArg = std::to_string(height);
    execl("/proc/self/exe", "frame_cost", "--child", side, address.c_str(), viewsArg.c_str(),
          secondsArg.c_str(), widthArg.c_str(), heightArg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(text.c_str(), "%lf %ld %llu", &out.cpu, &out.rssKib, &out.pictures) == 3;
}

struct Ratios {
  double min, median, max;
};
Ratios ratios(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::strcmp(argv[1], "--child") == 0) {
    const std::string side = argv[2], address = argv[3];
    const int views = std::atoi(argv[4]);
    const double seconds = std::atof(argv[5]);
    const auto width = static_cast<unsigned>(std::atoi(argv[6]));
    const auto height = static_cast<unsigned>(std::atoi(argv[7]));
    if (side == "layer") return measure<LayerView>(address, views, seconds);
    if (side == "bare") return measure<BareView>(address, views, seconds);
    return measure<BareView>(address, views, seconds, width, height);
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 4.0;

  // The sides: each case's samples of one side, compared with side 0 pair by pair.
  static const char* const kSides[] = {"layer", "bare", "bare-visible"};
  constexpr int kSideCount = 3;
  struct Case {
    const char* name;
    int width, height, views;
    std::unique_ptr<testsupport::RtspServer> server = {};
    std::vector<Sample> samples[kSideCount] = {};
  };
  std::vector<Case> cases;
  cases.push_back({"1 view 1920x1080", 1920, 1080, 1});
  cases.push_back({"16 views 320x240", 320, 240, 16});
  for (auto& c : cases) {
    c.server = std::make_unique<testsupport::RtspServer>(testsupport::RtspServer::Options{
        .transport = testsupport::RtspServer::Transport::tcp,
        .durationSeconds = 60,
        .width = c.width,
        .height = c.height,
        .lifetime = std::chrono::hours(2)});
    c.server->start(std::chrono::minutes(3));
  }
  std::printf("window %.1f s per side, %d rounds after a warm-up round\n", seconds, rounds);
  for (int round = 0; round <= rounds; ++round) {
    for (auto& c : cases) {
      Sample sample[kSideCount];
      // Each round starts with another side.
      for (int k = 0; k < kSideCount; ++k) {
        const int side = (round + k) % kSideCount;
        if (!runChild(kSides[side], c.server->url(), c.views, seconds, c.width, c.height,
                      sample[side])) {
          std::printf("%s, %s: a view showed no picture or the side failed\n", c.name,
                      kSides[side]);
          return 1;
        }
      }
      std::printf("%s %s:", round == 0 ? "warm-up" : "round  ", c.name);
      for (int side = 0; side < kSideCount; ++side)
        std::printf(" | %s cpu %.3f s rss %.1f MiB pics %llu", kSides[side], sample[side].cpu,
                    sample[side].rssKib / 1024.0, sample[side].pictures);
      std::printf("\n");
      std::fflush(stdout);
      if (round == 0) continue;
      for (int side = 0; side < kSideCount; ++side) c.samples[side].push_back(sample[side]);
    }
  }
  std::printf("pair-by-pair ratios over %d rounds (min / median / max):\n", rounds);
  for (const auto& c : cases) {
    std::printf("  %s\n", c.name);
    for (int side = 1; side < kSideCount; ++side) {
      const auto& layer = c.samples[0];
      const auto& bare = c.samples[side];
      std::vector<double> cpu, cpuPerPicture, rss, rssDiff;
      for (std::size_t i = 0; i < layer.size(); ++i) {
        cpu.push_back(layer[i].cpu / bare[i].cpu);
        cpuPerPicture.push_back((layer[i].cpu / std::max(1ull, layer[i].pictures)) /
                                (bare[i].cpu / std::max(1ull, bare[i].pictures)));
        rss.push_back(static_cast<double>(layer[i].rssKib) / bare[i].rssKib);
        rssDiff.push_back((layer[i].rssKib - bare[i].rssKib) / 1024.0 / c.views);
      }
      const auto [cl, cm, ch] = ratios(cpu);
      const auto [pl, pm, ph] = ratios(cpuPerPicture);
      const auto [rl, rm, rh] = ratios(rss);
      const auto [dl, dm, dh] = ratios(rssDiff);
      std::printf("    layer / %s\n"
                  "      CPU             x%.3f / x%.3f / x%.3f\n"
                  "      CPU per picture x%.3f / x%.3f / x%.3f\n"
                  "      RSS             x%.3f / x%.3f / x%.3f\n"
                  "      RSS difference per view %+.1f / %+.1f / %+.1f MiB\n",
                  kSides[side], cl, cm, ch, pl, pm, ph, rl, rm, rh, dl, dm, dh);
    }
  }
  for (auto& c : cases) c.server->stop();
  return 0;
}
