// Our video memory output (platform/vlc/vout), driven through libVLC's own API as the player
// layer drives it, for what the layer does not reach: a crop set while playing.
#include <gtest/gtest.h>
#include <vlc/vlc.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vlc/PluginPath.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/TestClip.h"

using namespace std::chrono_literals;

namespace {

// The application side: RV32 at whatever size it is offered, noting each set-up.
struct Application {
  // Guards every field below: the callbacks run on libVLC's threads while the test thread reads
  // through waitUntil and shownNow.
  std::mutex mutex;
  // The size offered at each format set-up, in order; a crop while playing is expected to add a
  // second one.
  std::vector<std::pair<unsigned, unsigned>> setUps;
  int cleanups = 0;
  int shown = 0;
  // A single RV32 picture, sized by the format callback; the lock callback hands its start out as
  // plane 0 for every picture.
  std::vector<std::uint32_t> buffer;

  int shownNow() {
    std::lock_guard lock(mutex);
    return shown;
  }
  // Polls every 5 ms for up to 30 s, calling done under the mutex so it can read the fields
  // directly; false on timeout.
  bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex);
        if (done()) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  void attach(libvlc_media_player_t* player) {
    libvlc_video_set_callbacks(
        player,
        [](void* opaque, void** planes) -> void* {
          planes[0] = static_cast<Application*>(opaque)->buffer.data();
          return nullptr;
        },
        nullptr,
        [](void* opaque, void*) {
          auto* self = static_cast<Application*>(opaque);
          std::lock_guard lock(self->mutex);
          ++self->shown;
        },
        this);
    libvlc_video_set_format_callbacks(
        player,
        [](void** opaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
           unsigned* lines) -> unsigned {
          // The set-up callback gets a pointer to the opaque given to libvlc_video_set_callbacks,
          // here this.
          auto* self = static_cast<Application*>(*opaque);
          // Hardware surfaces are refused, so that the decoder falls back to software.
          if (std::memcmp(chroma, "VA", 2) == 0 || std::memcmp(chroma, "VD", 2) == 0) return 0;
          std::lock_guard lock(self->mutex);
          self->setUps.emplace_back(*width, *height);
          std::memcpy(chroma, "RV32", 4);
          // The pitch rounds the width up to 16 pixels of 4 bytes: 400 gives 1600 bytes, 301 gives
          // 304 pixels or 1216 bytes; the lines round 226 up to 240.
          pitches[0] = (*width + 15) / 16 * 16 * 4;
          lines[0] = (*height + 15) / 16 * 16;
          // Pitch/4 pixels per line times the rounded lines: 400 x 240 = 96000 pixels for the
          // first set-up.
          self->buffer.assign(std::size_t{pitches[0] / 4} * lines[0], 0);
          // Answering 1 accepts the format with one picture buffer; the hardware branch answers 0
          // to refuse it.
          return 1;
        },
        [](void* opaque) {
          auto* self = static_cast<Application*>(opaque);
          std::lock_guard lock(self->mutex);
          ++self->cleanups;
        });
  }
};

TEST(VisibleMemoryOutputTest, ACropWhilePlayingSetsTheApplicationUpAgainAtTheCroppedSize) {
  platform::vlc::preparePluginSearchPath();
  const auto clip = testsupport::testClip(400, 226);  // decoded into a 400x258 surface
  testsupport::HttpStreamServer server(clip.parent_path());
  server.start();

  const char* const options[] = {"--vmem-visible"};
  libvlc_instance_t* instance = libvlc_new(1, options);
  // libvlc_new answers null when an option is unknown.
  ASSERT_TRUE(instance) << "the plugin that declares --vmem-visible is not loaded";
  libvlc_media_t* media =
      libvlc_media_new_location(instance, server.urlFor(clip.filename().string()).c_str());
  libvlc_media_player_t* player = libvlc_media_player_new_from_media(media);
  libvlc_media_release(media);
  Application app;
  app.attach(player);
  libvlc_media_player_play(player);

  // Three pictures first, so the crop lands while playing.
  EXPECT_TRUE(app.waitUntil([&] { return app.shown >= 3; }));
  libvlc_video_set_crop_geometry(player, "4:3");  // 301x226 out of the middle
  const int before = app.shownNow();
  EXPECT_TRUE(app.waitUntil([&] { return app.setUps.size() >= 2 && app.shown >= before + 3; }));
  // The player is released before app, whose callbacks it still holds, goes out of scope.
  libvlc_media_player_stop(player);
  libvlc_media_player_release(player);
  libvlc_release(instance);

  std::lock_guard lock(app.mutex);
  // A 4:3 crop of the 226 lines keeps 226 x 4 / 3 = 301 columns.
  const std::vector<std::pair<unsigned, unsigned>> expected = {{400, 226}, {301, 226}};
  EXPECT_EQ(app.setUps, expected);
  EXPECT_EQ(app.cleanups, static_cast<int>(app.setUps.size()));  // each set-up ended once
}

}  // namespace
