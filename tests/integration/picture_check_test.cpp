// The picture check against pictures made apart from it (ffmpeg's command line): a frame of the
// clip passes at its own size and scaled into a view; a stream damaged in transit, wrong
// colours, a torn picture, another pattern and black fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/TestClip.h"

namespace {

namespace fs = std::filesystem;
using platform::quartz::Image;

// Frame `n` of `input` (any file or lavfi source ffmpeg reads, with its own input arguments)
// as 0x00RRGGBB pixels, decoded on one thread so that damage conceals the same way each time.
Image frameOf(const std::string& inputArgs, int n, const std::string& name) {
  // Named by process: ctest runs the cases side by side.
  const fs::path raw = fs::path(QUILLORA_TEST_WORK_DIR) /
                       ("picture-check-" + name + "." + std::to_string(::getpid()) + ".raw");
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel quiet -y -threads 1 " +
                              inputArgs + " -vf 'select=eq(n\\," + std::to_string(n) +
                              ")' -frames:v 1 -f rawvideo -pix_fmt bgr0 '" + raw.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
  Image image{testsupport::kTestClipWidth, testsupport::kTestClipHeight, {}};
  image.pixels.resize(std::size_t(image.width) * image.height);
  std::ifstream in(raw, std::ios::binary);
  in.read(reinterpret_cast<char*>(image.pixels.data()), std::streamsize(image.pixels.size() * 4));
  if (!in) throw std::runtime_error("short frame in " + raw.string());
  fs::remove(raw);
  return image;
}

// The picture drawn by the renderer into a 390x260 view, aspect-fit, and cut out again.
Image inWideView(const Image& picture) {
  auto view = std::make_shared<platform::uikit::View>();
  const auto frame = platform::uikit::makeRect(0, 0, 390, 260);
  view->setFrame(frame);
  view->setContentMode(platform::uikit::ContentMode::ScaleAspectFit);
  view->layer()->setContents(picture.width, picture.height, picture.pixels.data(), picture.width);
  return testsupport::pictureIn(platform::uikit::renderView(*view), frame,
                                {double(picture.width), double(picture.height)});
}

Image swapRedAndBlue(Image image) {
  for (auto& p : image.pixels) p = (p & 0x00ff00) | ((p >> 16) & 0xff) | ((p & 0xff) << 16);
  return image;
}

// The lower half moved 40 pixels sideways, wrapping round.
Image torn(Image image) {
  for (int y = image.height / 2; y < image.height; ++y) {
    auto row = image.pixels.begin() + std::ptrdiff_t(y) * image.width;
    std::rotate(row, row + 40, row + image.width);
  }
  return image;
}

struct Case {
  const char* name;
  std::function<Image(const fs::path& clip)> picture;
  bool shows;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PictureCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(PictureCheckTest, TellsPicturesOfTheClipFromOthers) {
  const auto clip = testsupport::testClip();
  const auto& c = GetParam();
  const Image picture = c.picture(clip);
  const auto result = testsupport::showsClip(picture, clip);
  EXPECT_EQ(bool(result), c.shows) << result.message();
}

const fs::path& damagedClip(const fs::path& clip) {
  // Bytes of the packets overwritten now and then, as a lossy link would leave them (ffmpeg's
  // noise filter is deterministic).
  // Each process writes its own and renames it into place: ctest runs the cases side by side.
  static const fs::path damaged = [&] {
    const auto out = fs::path(QUILLORA_TEST_WORK_DIR) / "picture-check-damaged.ts";
    const auto partial = fs::path(QUILLORA_TEST_WORK_DIR) /
                         ("picture-check-damaged." + std::to_string(::getpid()) + ".ts");
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel quiet -y -i '" +
                                clip.string() + "' -c copy -bsf:v noise=amount=3000 '" +
                                partial.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
    fs::rename(partial, out);
    return out;
  }();
  return damaged;
}

std::string input(const fs::path& file) { return "-i '" + file.string() + "'"; }

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureCheckTest,
    ::testing::Values(
        Case{"FrameOfTheClip", [](const fs::path& clip) { return frameOf(input(clip), 37, "clip"); }, true},
        Case{"FrameScaledIntoAWideView",
             [](const fs::path& clip) { return inWideView(frameOf(input(clip), 37, "clip")); }, true},
        Case{"FrameOfTheClipDamagedInTransit",
             [](const fs::path& clip) { return frameOf(input(damagedClip(clip)), 37, "damaged"); }, false},
        Case{"DamagedFrameScaledIntoAWideView",
             [](const fs::path& clip) {
               return inWideView(frameOf(input(damagedClip(clip)), 37, "damaged"));
             },
             false},
        Case{"RedAndBlueSwapped",
             [](const fs::path& clip) { return swapRedAndBlue(frameOf(input(clip), 37, "clip")); }, false},
        Case{"LowerHalfTornSideways",
             [](const fs::path& clip) { return torn(frameOf(input(clip), 37, "clip")); }, false},
        Case{"AnotherPattern",
             [](const fs::path&) {
               return frameOf("-f lavfi -i testsrc2=size=320x240:rate=25", 37, "other");
             },
             false},
        Case{"Black",
             [](const fs::path&) {
               return Image{320, 240, std::vector<std::uint32_t>(320 * 240, 0)};
             },
             false},
        Case{"Empty", [](const fs::path&) { return Image{}; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureCheck, AnUnreadableClipFailsTheCheck) {
  const auto notAClip = fs::path(QUILLORA_TEST_WORK_DIR) /
                        ("picture-check-not-a-clip." + std::to_string(::getpid()) + ".ts");
  std::ofstream(notAClip) << "not a video";
  const Image picture{4, 4, std::vector<std::uint32_t>(16, 0x00ff0000)};
  const auto result = testsupport::showsClip(picture, notAClip);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find(notAClip.string()), std::string::npos)
      << result.message();
  EXPECT_THROW(testsupport::bestMatchPsnr(picture, notAClip), std::runtime_error);
  fs::remove(notAClip);
}

}  // namespace
