/*
 * Converts between quartz images of 0x00RRGGBB words and 8-bit RGB PNG files through libpng's
 * simplified png_image interface; writing drops each word's top byte.
 */
#include "platform/uikit/PNGWriter.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace platform::uikit {

bool writePNGFile(const quartz::Image& image, const std::string& path, std::string* error) {
  // Nothing is written for an empty picture.
  if (image.empty()) {
    if (error) *error = "empty picture";
    return false;
  }
  // Three bytes per pixel, rows unpadded: a 2x2 image needs 12.
  std::vector<png_byte> rgb(std::size_t(image.width) * image.height * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t p = image.pixels[i];
    rgb[i * 3] = png_byte(p >> 16);
    rgb[i * 3 + 1] = png_byte(p >> 8);
    rgb[i * 3 + 2] = png_byte(p);
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB;
  // Stride 0 lets libpng take width times three; on failure png.message holds its reason.
  const bool ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  if (!ok && error) *error = png.message;
  png_image_free(&png);
  return ok;
}

quartz::Image readPNGFile(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
  png.format = PNG_FORMAT_RGB;
  // With RGB requested, libpng converts the file to it, so this is width times height times three
  // bytes.
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  quartz::Image image;
  image.width = int(png.width);
  image.height = int(png.height);
  image.pixels.resize(std::size_t(image.width) * image.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = std::uint32_t(rgb[i * 3]) << 16 | std::uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  return image;
}

}  // namespace platform::uikit
