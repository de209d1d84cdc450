/*
 * Wraps one Xlib connection that the tests use as a window manager and an onlooker would. It finds
 * the application's top-level window by the process id the window advertises, reads that window's
 * map state and root-relative geometry, and captures the root window as 0x00RRGGBB pixels.
 * requestClose, unmap and map each end with XSync, so the server has handled the request before
 * the test looks again. crop cuts a rectangle of a capture, such as the player's frame.
 */
#include "DisplayClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <stdexcept>

namespace apptest {

namespace {

// A channel of an X pixel scaled to 8 bits.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  // A zero mask is answered first because __builtin_ctzl(0) is undefined. With the 565 red mask
  // 0xF800, shift is 11 and max is 31, so a field of 16 gives 16*255/31 = 131. With the mask
  // 0xFF0000, values pass unchanged.
  if (!mask) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long max = mask >> shift;
  return std::uint32_t(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

DisplayClient::DisplayClient(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
  if (!display_) throw std::runtime_error("DisplayClient: cannot open " + displayName);
}

DisplayClient::~DisplayClient() { disconnect(); }

void DisplayClient::disconnect() {
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
}

unsigned long DisplayClient::windowOf(pid_t pid) const {
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  // Only direct children of the root are searched, and the loop stops at the first match. The
  // answer is 0 when none matches or the query fails.
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands format-32 property data back as longs, hence the read through unsigned long.
    if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32 && items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid)
      found = children[i];
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

bool DisplayClient::isViewable(unsigned long window) const {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

ScreenRect DisplayClient::geometry(unsigned long window) const {
  XWindowAttributes attributes;
  // A window that no longer exists gives an all-zero rect.
  if (!XGetWindowAttributes(display_, window, &attributes)) return {};
  int x = 0, y = 0;
  Window child = 0;
  // Translating the window's (0, 0) to the root gives its screen position even for a nested
  // window.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

platform::quartz::Image DisplayClient::screenshot() const {
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, root, &attributes);
  XImage* image = XGetImage(display_, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                            AllPlanes, ZPixmap);
  // If the capture fails, the image is empty (0 x 0, no pixels).
  if (!image) return {};
  platform::quartz::Image out;
  out.width = image->width;
  out.height = image->height;
  out.pixels.reserve(std::size_t(out.width) * out.height);
  // Pixels are stored row-major, y * width + x, which crop relies on.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.pixels.push_back(channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                           channel(p, image->blue_mask));
    }
  XDestroyImage(image);
  return out;
}

// This is the ICCCM close message: a ClientMessage of type WM_PROTOCOLS carrying WM_DELETE_WINDOW.
// It is sent with no event mask, so it goes to the client that created the window.
void DisplayClient::requestClose(unsigned long window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

void DisplayClient::unmap(unsigned long window) const {
  XUnmapWindow(display_, window);
  XSync(display_, False);
}

void DisplayClient::map(unsigned long window) const {
  XMapWindow(display_, window);
  XSync(display_, False);
}

// The rect is clamped to the image, so only the overlap is kept. On a 480-wide image, x = 470 with
// width 20 gives a 10-wide crop, and a rect wholly outside gives 0 x 0.
platform::quartz::Image crop(const platform::quartz::Image& image, const ScreenRect& rect) {
  platform::quartz::Image out;
  const int x0 = std::clamp(rect.x, 0, image.width), y0 = std::clamp(rect.y, 0, image.height);
  const int x1 = std::clamp(rect.x + rect.width, 0, image.width), y1 = std::clamp(rect.y + rect.height, 0, image.height);
  out.width = std::max(0, x1 - x0);
  out.height = std::max(0, y1 - y0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.pixels.push_back(image.pixels[std::size_t(y) * image.width + x]);
  return out;
}

}  // namespace apptest
