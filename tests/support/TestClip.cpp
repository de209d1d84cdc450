#include "tests/support/TestClip.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::filesystem::path testClip() { return testClip(kTestClipWidth, kTestClipHeight); }

std::filesystem::path testClip(int width, int height) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::filesystem::path dir = QUILLORA_TEST_WORK_DIR;
  // The name carries what the clip is, so a changed recipe makes a new file.
  const auto size = std::to_string(width) + "x" + std::to_string(height);
  const auto clip = dir / ("testsrc-" + size + "-25fps-20s-h264-t4.ts");
  if (std::filesystem::exists(clip)) return clip;
  std::filesystem::create_directories(dir);
  // Another process may be making it too: each writes its own file, the rename is atomic.
  // A fixed thread count: x264's output depends on it, and the same bytes everywhere keep what
  // the tests derive from the clip (a damaged copy, say) the same on every machine.
  const auto partial = dir / ("testsrc.partial." + std::to_string(::getpid()) + ".ts");
  const int rc = run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",
                      "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=20", "-c:v",
                      "libx264", "-preset", "ultrafast", "-threads", "4", "-pix_fmt", "yuv420p", "-g", "25", "-an",
                      "-f", "mpegts", partial.string()});
  if (rc != 0) {
    std::filesystem::remove(partial);
    throw std::runtime_error("testClip: ffmpeg failed with status " + std::to_string(rc));
  }
  std::filesystem::rename(partial, clip);
  return clip;
}

bool isNotBlack(const platform::quartz::Image& image) {
  if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height)
    return false;
  std::size_t lit = 0;
  for (const auto pixel : image.pixels) {
    const auto r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    if (r > 64 || g > 64 || b > 64) ++lit;
  }
  return lit * 10 >= image.pixels.size();
}

}  // namespace testsupport
