#pragma once
// PNG files of pictures (libpng).
#include <string>

#include "platform/quartz/Layer.h"

namespace platform::uikit {

// Writes an 8-bit RGB PNG; false, with a reason in `error` when given, when it cannot.
bool writePNGFile(const quartz::Image& image, const std::string& path, std::string* error = nullptr);
// Reads an 8-bit PNG written by writePNGFile (for checks); an empty picture when it cannot.
quartz::Image readPNGFile(const std::string& path);

}  // namespace platform::uikit
