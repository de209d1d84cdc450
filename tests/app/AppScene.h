#pragma once
// What the end-to-end tests share beside the process itself: their work directories, the scene
// that places one player view, and how the application ended.
#include <filesystem>
#include <optional>
#include <string>

namespace apptest {

// A directory named after the running test (prefix + name) and emptied first, so that a run
// leaves one directory per test to look into.
std::filesystem::path testDirectory(const std::string& prefix);

// A script bundle whose root component places one player view at the frame, playing `address`.
std::string playerBundle(const std::string& address, int x, int y, int width, int height);

bool exitedWithZero(const std::optional<int>& status);

}  // namespace apptest
