#pragma once
// The test clip and picture checks shared by the integration tests and benchmarks.
//
// testClip(): a 320x240, 25 fps, 20 s clip of ffmpeg's `testsrc` colour pattern (never black),
// H.264 in MPEG-TS, no audio. Made with ffmpeg once per build directory under
// QUILLORA_TEST_WORK_DIR and reused afterwards; safe to call from several processes at once.
// Throws std::runtime_error when ffmpeg fails. testClip(width, height): the same at another
// size, next to it.
//
// isNotBlack(image): the picture is non-empty and at least a tenth of its pixels are clearly
// lit (some colour channel above 64); the top byte of a pixel is ignored.
#include <filesystem>

#include "platform/quartz/Layer.h"

namespace testsupport {

inline constexpr int kTestClipWidth = 320;
inline constexpr int kTestClipHeight = 240;

std::filesystem::path testClip();
std::filesystem::path testClip(int width, int height);
bool isNotBlack(const platform::quartz::Image& image);

}  // namespace testsupport
