#pragma once
// Whether a picture that the player drew is a picture of the clip it plays: decoded right, not
// smeared, torn or made of another stream.
//
// bestMatchPsnr(): the picture against every frame of `clip` (decoded by FFmpeg and scaled to
// the picture's size), the best peak signal-to-noise ratio over the RGB channels, in dB. Both
// sides are compared at the picture's size, or at a smaller one of the same shape (at most
// kPictureCheckArea pixels) for large pictures. The clip is decoded once per process and size.
// Throws std::runtime_error when the clip cannot be decoded. 0 for an empty picture; identical
// pictures score kPictureCheckMaxPsnr.
//
// showsClip(): bestMatchPsnr() of at least kShowsClipMinPsnr, with the score and the frame it
// matched in the message either way.
//
// pictureIn(): the part of a picture of the window (one pixel per point) where a view placed
// at `viewFrame` in the window shows a video of `videoSize` under `mode`: the pixels whose
// centres lie inside the video's rectangle, as the renderer draws them.
//
//   EXPECT_TRUE(testsupport::showsClip(layer.contents(), clip));
//   EXPECT_TRUE(testsupport::showsClip(
//       testsupport::pictureIn(window, platform::uikit::makeRect(0, 0, 390, 260), {320, 240}),
//       clip));
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/quartz/Layer.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/ViewTypes.h"

namespace testsupport {

// Pictures of the test clips that libVLC draws (RV32) score 28.7-33.4 dB at their own size and
// 24.9-27.4 dB scaled into a window by the renderer (nearest neighbour), every codec alike; the
// colour edges of the pattern, which libVLC's chroma conversion draws a little differently,
// bound them. Pictures of an H.264 stream whose key pictures were cut in two in transit score
// 11.6-15.3 dB, of a JPEG stream decoded with the wrong tables 4.2-4.4 dB. The threshold lies
// halfway between the worst clean and the best broken picture.
inline constexpr double kShowsClipMinPsnr = 20.0;
inline constexpr double kPictureCheckMaxPsnr = 99.0;
inline constexpr int kPictureCheckArea = 160 * 120;

double bestMatchPsnr(const platform::quartz::Image& picture, const std::filesystem::path& clip);
::testing::AssertionResult showsClip(const platform::quartz::Image& picture,
                                     const std::filesystem::path& clip);

platform::quartz::Image pictureIn(
    const platform::quartz::Image& window, const platform::uikit::Rect& viewFrame,
    const platform::uikit::Size& videoSize,
    platform::uikit::ContentMode mode = platform::uikit::ContentMode::ScaleAspectFit);

}  // namespace testsupport
