/*
 * Lets an X server read layers' pictures straight from their memfds. open accepts a connection
 * only over a Unix socket, with MIT-SHM 1.2 or later and a 24-bit 0x00RRGGBB window in this
 * machine's byte order, and then creates a graphics context. show attaches each layer's storage
 * once as a read-only segment, puts the picture's area from it, and checks every request while the
 * layers are held. Segments stay per layer until forgetUnless or the destructor detaches them;
 * after abandon nothing is sent.
 */
#include "platform/uikit/SharedMemoryPresenter.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace platform::uikit {

namespace {

// Whether the server runs on this machine: memfds only pass over a local socket.
bool local(xcb_connection_t* connection) {
  // Only AF_UNIX counts, so a TCP connection is refused even to a server on this machine.
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return ::getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

bool passesMemfds(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
  if (!extension || !extension->present) return false;
  xcb_shm_query_version_reply_t* version =
      xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
  // Fds need 1.2 or later: 1.1 is refused, 1.2 and 2.0 pass.
  const bool fds = version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
  std::free(version);
  return fds;
}

// A 24-bit window whose pixels are 32-bit 0x00RRGGBB words in this machine's byte order.
bool takesOurPixels(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.depth != 24 || !attributes.visual) return false;
  const Visual* visual = attributes.visual;
  if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) return false;
  if ((ImageByteOrder(display) == LSBFirst) != (std::endian::native == std::endian::little)) return false;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool words = false;
  // The last depth-24 format listed decides; 32 bits with 32-bit row padding means rows of whole
  // words.
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == 24) words = formats[i].bits_per_pixel == 32 && formats[i].scanline_pad == 32;
  if (formats) XFree(formats);
  return words;
}

bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
  // Waits for the server's answer to that request; only whether an error came matters, and a
  // broken connection also fails.
  xcb_generic_error_t* error = xcb_request_check(connection, cookie);
  std::free(error);
  return !error && !xcb_connection_has_error(connection);
}

}  // namespace

std::unique_ptr<SharedMemoryPresenter> SharedMemoryPresenter::open(Display* display, unsigned long window) {
  xcb_connection_t* connection = XGetXCBConnection(display);
  if (!connection || !local(connection) || !passesMemfds(connection) || !takesOurPixels(display, window))
    return nullptr;
  const std::uint32_t gc = xcb_generate_id(connection);
  const std::uint32_t noExposures = 0;
  if (!succeeded(connection, xcb_create_gc_checked(connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures)))
    return nullptr;
  return std::unique_ptr<SharedMemoryPresenter>(new SharedMemoryPresenter(connection, window, gc));
}

SharedMemoryPresenter::SharedMemoryPresenter(xcb_connection_t* connection, unsigned long window, std::uint32_t gc)
    : connection_(connection), window_(window), gc_(gc) {}

SharedMemoryPresenter::~SharedMemoryPresenter() {
  // After abandon neither the segments nor the gc are freed by request; the server drops them with
  // the connection.
  if (abandoned_) return;
  for (const auto& [layer, segment] : segments_) detach(segment.segment);
  xcb_discard_reply(connection_, xcb_free_gc_checked(connection_, gc_).sequence);
  xcb_flush(connection_);
}

void SharedMemoryPresenter::detach(std::uint32_t segment) {
  if (abandoned_) return;
  xcb_discard_reply(connection_, xcb_shm_detach_checked(connection_, segment).sequence);
}

SharedMemoryPresenter::Result SharedMemoryPresenter::show(const std::vector<StraightPicture>& pictures) {
  Result result = Result::Shown;
  cookies_.clear();
  held_.clear();
  for (const StraightPicture& picture : pictures) {
    // Held before the size check, so a skipped picture is held too, until every request is
    // checked.
    held_.push_back(picture.layer->hold());
    const quartz::ContentsView& contents = held_.back().contents();
    // Laid out at 100x50 but now 120x50: skipped and Resized returned; the others still go out.
    if (contents.width != picture.width || contents.height != picture.height) {
      result = Result::Resized;
      continue;
    }
    Segment& segment = segments_[picture.layer.get()];
    // First show, or new storage behind the layer: the old segment is detached and a new one
    // attached.
    if (segment.storage != contents.storage->id()) {
      // Private memory (no memfds here) cannot be mapped by the server.
      const int fd = contents.storage->fd() < 0 ? -1 : ::fcntl(contents.storage->fd(), F_DUPFD_CLOEXEC, 0);
      if (fd < 0) {
        // Stops at once; requests already sent are still checked below and the result is Failed.
        result = Result::Failed;
        break;
      }
      if (segment.segment) detach(segment.segment);
      segment = {contents.storage->id(), xcb_generate_id(connection_)};
      cookies_.push_back(xcb_shm_attach_fd_checked(connection_, segment.segment, fd, /*read_only=*/1).sequence);
    }
    const PixelRect& area = picture.area;
    // Example: a 300x200 picture, source (10,20), area (40,60)-(140,110) copies columns 10 to 109
    // and rows 20 to 69 to the window at (40,60).
    cookies_.push_back(xcb_shm_put_image_checked(
        connection_, window_, gc_, std::uint16_t(contents.width), std::uint16_t(contents.height),
        std::uint16_t(picture.source.x), std::uint16_t(picture.source.y), std::uint16_t(area.x1 - area.x0),
        std::uint16_t(area.y1 - area.y0), std::int16_t(area.x0), std::int16_t(area.y0), 24,
        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment.segment, 0).sequence);
  }
  // The first check waits for the server to have handled every request; the layers are held
  // until then.
  bool ok = true;
  // succeeded comes first, so a failure never skips checking the rest.
  for (const std::uint32_t sequence : cookies_) ok = succeeded(connection_, {sequence}) && ok;
  held_.clear();
  // Later detaches and the destructor then send nothing.
  if (xcb_connection_has_error(connection_)) abandoned_ = true;  // the display is gone
  return ok ? result : Result::Failed;
}

}  // namespace platform::uikit
