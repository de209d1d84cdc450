#include "tests/support/PictureCheck.h"

#include "platform/uikit/ViewRenderer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

namespace {

// The size both sides are compared at: the picture's own, or smaller with the same shape.
struct Size {
  int width, height;
  bool operator==(const Size&) const = default;
};

Size compareSize(const platform::quartz::Image& picture) {
  const double area = double(picture.width) * picture.height;
  if (area <= kPictureCheckArea) return {picture.width, picture.height};
  const double s = std::sqrt(kPictureCheckArea / area);
  return {std::max(1, int(std::lround(picture.width * s))),
          std::max(1, int(std::lround(picture.height * s)))};
}

// Area averaging on the way down; exact rounding so that the scaler adds as little error as it
// can to either side.
constexpr int kScaleFlags = SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;

// swscale's vector code reads and writes whole blocks past the ends of rows and pictures: it
// only ever sees buffers with aligned rows and room to spare, and answers packed RGB24.
class PaddedImage {
 public:
  PaddedImage(int rowBytes, int rows)
      : stride_((rowBytes + 63) / 64 * 64),
        rows_(rows),
        data_(static_cast<std::uint8_t*>(av_mallocz(std::size_t(stride_) * (rows + 2) + 256))) {
    if (!data_) throw std::bad_alloc();
  }
  ~PaddedImage() { av_free(data_); }
  PaddedImage(const PaddedImage&) = delete;
  PaddedImage& operator=(const PaddedImage&) = delete;

  static std::unique_ptr<PaddedImage> copyOf(const std::uint8_t* packed, int rowBytes, int rows) {
    auto image = std::make_unique<PaddedImage>(rowBytes, rows);
    for (int y = 0; y < rows; ++y)
      std::memcpy(image->data_ + std::size_t(y) * image->stride_,
                  packed + std::size_t(y) * rowBytes, std::size_t(rowBytes));
    return image;
  }
  void appendPackedTo(std::vector<std::uint8_t>& out, int rowBytes) const {
    for (int y = 0; y < rows_; ++y)
      out.insert(out.end(), data_ + std::size_t(y) * stride_,
                 data_ + std::size_t(y) * stride_ + rowBytes);
  }
  std::uint8_t* data() const { return data_; }
  int stride() const { return stride_; }

 private:
  int stride_;
  int rows_;
  std::uint8_t* data_;
};

// Scales one picture (planes as FFmpeg describes them) to packed RGB24 of `to` appended to `out`.
void scaleToRgb(SwsContext* scaler, const std::uint8_t* const planes[], const int strides[],
                int height, Size to, std::vector<std::uint8_t>& out) {
  PaddedImage target(to.width * 3, to.height);
  std::uint8_t* targetPlanes[4] = {target.data()};
  const int targetStrides[4] = {target.stride()};
  sws_scale(scaler, planes, strides, 0, height, targetPlanes, targetStrides);
  target.appendPackedTo(out, to.width * 3);
}

// A thumbnail of each frame orders the search, so that the full comparison of most frames
// stops early.
constexpr Size kThumbnail{16, 12};
constexpr std::size_t kThumbnailBytes = std::size_t(kThumbnail.width) * kThumbnail.height * 3;

std::vector<std::uint8_t> thumbnailOf(const std::uint8_t* rgb, Size size) {
  SwsContext* scaler =
      sws_getContext(size.width, size.height, AV_PIX_FMT_RGB24, kThumbnail.width,
                     kThumbnail.height, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
  if (!scaler) throw std::runtime_error("picture check: cannot make a thumbnail");
  const auto source = PaddedImage::copyOf(rgb, size.width * 3, size.height);
  const std::uint8_t* planes[4] = {source->data()};
  const int strides[4] = {source->stride()};
  std::vector<std::uint8_t> out;
  scaleToRgb(scaler, planes, strides, size.height, kThumbnail, out);
  sws_freeContext(scaler);
  return out;
}

// Every frame of one clip as packed RGB24 at one size, and its thumbnails.
struct ClipFrames {
  std::filesystem::path clip;
  Size size;
  std::vector<std::uint8_t> rgb;  // frames one after the other
  std::vector<std::uint8_t> thumbnails;
  std::size_t frameBytes() const { return std::size_t(size.width) * size.height * 3; }
  std::size_t count() const { return rgb.size() / frameBytes(); }
};

std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::shared_ptr<const ClipFrames> decodeClip(const std::filesystem::path& clip, Size size) {
  auto out = std::make_shared<ClipFrames>();
  out->clip = clip;
  out->size = size;
  auto fail = [&](const std::string& what) {
    return std::runtime_error("picture check: " + clip.string() + ": " + what);
  };

  AVFormatContext* format = nullptr;
  if (const int rc = avformat_open_input(&format, clip.c_str(), nullptr, nullptr); rc < 0)
    throw fail("cannot open: " + averror(rc));
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatOwner(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) throw fail("no stream information");
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0) throw fail("no video");
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[index]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    throw fail("cannot open the decoder");

  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                     [](AVFrame* f) { av_frame_free(&f); });
  SwsContext* scaler = nullptr;
  std::unique_ptr<SwsContext*, void (*)(SwsContext**)> scalerOwner(
      &scaler, [](SwsContext** s) { sws_freeContext(*s); });

  auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), size.width,
                                    size.height, AV_PIX_FMT_RGB24, kScaleFlags, nullptr, nullptr,
                                    nullptr);
      if (!scaler) throw fail("cannot scale its frames");
      const std::size_t at = out->rgb.size();
      scaleToRgb(scaler, frame->data, frame->linesize, frame->height, size, out->rgb);
      const auto thumbnail = thumbnailOf(out->rgb.data() + at, size);
      out->thumbnails.insert(out->thumbnails.end(), thumbnail.begin(), thumbnail.end());
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index == index) avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    receive();
  }
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  if (out->rgb.empty()) throw fail("no frame decoded");
  out->rgb.shrink_to_fit();
  return out;
}

// A few clips at a few sizes stay decoded; the least recently used goes first.
std::shared_ptr<const ClipFrames> framesOf(const std::filesystem::path& clip, Size size) {
  static std::mutex mutex;
  static std::list<std::shared_ptr<const ClipFrames>> cache;
  constexpr std::size_t kKept = 2;
  std::lock_guard lock(mutex);
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if ((*it)->clip == clip && (*it)->size == size) {
      cache.splice(cache.begin(), cache, it);
      return cache.front();
    }
  }
  cache.push_front(decodeClip(clip, size));
  if (cache.size() > kKept) cache.pop_back();
  return cache.front();
}

std::vector<std::uint8_t> toRgb(const platform::quartz::Image& picture, Size size) {
  SwsContext* scaler =
      sws_getContext(picture.width, picture.height, AV_PIX_FMT_0RGB32, size.width, size.height,
                     AV_PIX_FMT_RGB24, kScaleFlags, nullptr, nullptr, nullptr);
  if (!scaler) throw std::runtime_error("picture check: cannot scale the picture");
  const auto source = PaddedImage::copyOf(
      reinterpret_cast<const std::uint8_t*>(picture.pixels.data()), picture.width * 4,
      picture.height);
  const std::uint8_t* planes[4] = {source->data()};
  const int strides[4] = {source->stride()};
  std::vector<std::uint8_t> rgb;
  scaleToRgb(scaler, planes, strides, picture.height, size, rgb);
  sws_freeContext(scaler);
  return rgb;
}

std::uint64_t squaredError(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    const int d = int(a[i]) - int(b[i]);
    sum += std::uint64_t(d * d);
  }
  return sum;
}

// The squared error of two frames, or something above `limit` once it is sure to exceed it.
std::uint64_t squaredErrorUpTo(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes,
                               std::size_t rowBytes, std::uint64_t limit) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < bytes && sum <= limit; at += rowBytes)
    sum += squaredError(a + at, b + at, std::min(rowBytes, bytes - at));
  return sum;
}

double psnrOf(std::uint64_t squaredError, std::size_t bytes) {
  if (squaredError == 0) return kPictureCheckMaxPsnr;
  const double mse = double(squaredError) / double(bytes);
  return std::min(kPictureCheckMaxPsnr, 10.0 * std::log10(255.0 * 255.0 / mse));
}

struct Match {
  double psnr = 0;
  std::size_t frame = 0;
  std::size_t frames = 0;
};

Match bestMatch(const platform::quartz::Image& picture, const std::filesystem::path& clip) {
  if (picture.empty() ||
      picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height))
    return {};
  const Size size = compareSize(picture);
  const auto frames = framesOf(clip, size);
  const auto rgb = toRgb(picture, size);
  const auto thumbnail = thumbnailOf(rgb.data(), size);
  const std::size_t count = frames->count();
  // The frames most like the picture in the small first: the best match is found early and
  // bounds the comparison of the others.
  std::vector<std::pair<std::uint64_t, std::size_t>> order(count);
  for (std::size_t i = 0; i < count; ++i)
    order[i] = {squaredError(thumbnail.data(), frames->thumbnails.data() + i * kThumbnailBytes,
                             kThumbnailBytes),
                i};
  std::sort(order.begin(), order.end());
  std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
  std::size_t bestFrame = 0;
  for (const auto& [_, i] : order) {
    const auto error = squaredErrorUpTo(rgb.data(), frames->rgb.data() + i * frames->frameBytes(),
                                        rgb.size(), std::size_t(size.width) * 3, best);
    if (error < best) {
      best = error;
      bestFrame = i;
    }
  }
  return {psnrOf(best, rgb.size()), bestFrame, count};
}

}  // namespace

double bestMatchPsnr(const platform::quartz::Image& picture, const std::filesystem::path& clip) {
  return bestMatch(picture, clip).psnr;
}

::testing::AssertionResult showsClip(const platform::quartz::Image& picture,
                                     const std::filesystem::path& clip) {
  Match match;
  try {
    match = bestMatch(picture, clip);
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << e.what();
  }
  std::ostringstream text;
  text.precision(3);
  text << "a " << picture.width << "x" << picture.height << " picture best matches frame "
       << match.frame << " of " << match.frames << " of " << clip.filename().string() << " at "
       << match.psnr << " dB PSNR (a picture of the clip scores at least " << kShowsClipMinPsnr
       << " dB)";
  if (match.psnr >= kShowsClipMinPsnr) return ::testing::AssertionSuccess() << text.str();
  return ::testing::AssertionFailure() << text.str();
}

platform::quartz::Image pictureIn(const platform::quartz::Image& window,
                                  const platform::uikit::Rect& viewFrame,
                                  const platform::uikit::Size& videoSize,
                                  platform::uikit::ContentMode mode) {
  const auto r = platform::uikit::contentRect(mode, videoSize, viewFrame);
  // Pixels whose centres lie inside, within the window and the view.
  auto first = [](double from) { return long(std::ceil(from - 0.5)); };
  const long x0 = std::max({0L, first(r.origin.x), first(viewFrame.origin.x)});
  const long y0 = std::max({0L, first(r.origin.y), first(viewFrame.origin.y)});
  const long x1 = std::min({long(window.width), first(r.origin.x + r.size.width),
                            first(viewFrame.origin.x + viewFrame.size.width)});
  const long y1 = std::min({long(window.height), first(r.origin.y + r.size.height),
                            first(viewFrame.origin.y + viewFrame.size.height)});
  platform::quartz::Image out;
  if (x0 >= x1 || y0 >= y1) return out;
  out.width = int(x1 - x0);
  out.height = int(y1 - y0);
  out.pixels.reserve(std::size_t(out.width) * out.height);
  for (long y = y0; y < y1; ++y)
    for (long x = x0; x < x1; ++x) out.pixels.push_back(window.pixels[std::size_t(y) * window.width + x]);
  return out;
}

}  // namespace testsupport
