#include "platform/uikit/DesktopWindowServer.h"

#include <SDL.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/PrintableText.h"
#include "platform/uikit/XConnectionWatch.h"

// Last: libX11's headers define macros (None, Bool, Status...).
#include <SDL_syswm.h>

namespace platform::uikit {

namespace {

bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

SDL_Rect toSDL(const PixelRect& r) {
  return SDL_Rect{int(r.x0), int(r.y0), int(r.x1 - r.x0), int(r.y1 - r.y0)};
}

}  // namespace

std::shared_ptr<DesktopWindowServer> DesktopWindowServer::connect(std::weak_ptr<Application> application) {
  const bool x11 = named("DISPLAY"), wayland = named("WAYLAND_DISPLAY");
  if (!x11 && !wayland) return nullptr;
  // Only the desktop that is named, never a console or off-screen driver (SDL_VIDEODRIVER, when
  // set, still decides).
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  // The signal watcher owns SIGINT and SIGTERM; SDL must not turn them into quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL's X connections are watched from their first request: losing the display at any moment
  // must not end the process from within libX11.
  if (x11) xwatch::watchNewConnections();
  bool started = false;
  std::string error;  // SDL's errors are its thread's
  xwatch::guard([&] {
    started = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (!started) error = SDL_GetError();
  });
  if (!started || xwatch::lost()) {
    // A display lost while SDL started was never usable: SDL is left as it is, since quitting
    // it would send requests on the dead connection.
    std::string why = error;
    if (xwatch::lost()) why = "X connection to " + xwatch::lostDisplay() + " broken";
    std::fprintf(stderr, "UIApplicationMain: cannot reach the display (%s); running without a window\n",
                 foundation::printableText(why).c_str());
    return nullptr;
  }
  std::shared_ptr<DesktopWindowServer> server(new DesktopWindowServer(std::move(application)));
  // On X11 the window's pixels live in shared memory and only changed rectangles are sent: no
  // GPU context to feed, and no wait for the display's refresh.
  server->x11_ = std::string_view(SDL_GetCurrentVideoDriver()) == "x11";
  if (server->x11_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  WindowServer::setCurrent(server.get());
  return server;
}

DesktopWindowServer::DesktopWindowServer(std::weak_ptr<Application> application)
    : application_(std::move(application)) {}

DesktopWindowServer::~DesktopWindowServer() {
  if (WindowServer::current() == this) WindowServer::setCurrent(nullptr);
  if (backing_) SDL_FreeSurface(backing_);
  if (x11_) {
    // Nothing more is sent to the X server once the run loop has ended: the server may be going
    // away too (a desktop session that ends takes its server and its clients together), and on a
    // connection that breaks meanwhile SDL's teardown crashes (a request into libX11's full
    // buffer) or waits forever for an event. Shutting the socket down sends no request, and the
    // server destroys the window as for any client that is gone. SDL's state stays as it is,
    // reachable from its globals.
    if (presenter_) presenter_->abandon();
    presenter_.reset();
    if (display_) ::shutdown(ConnectionNumber(display_), SHUT_RDWR);
    return;
  }
  xwatch::guard([&] {
    if (desktopWindow_) SDL_DestroyWindow(desktopWindow_);
    SDL_Quit();
  });
}

void DesktopWindowServer::show(const std::shared_ptr<Window>& window) {
  if (xwatch::lost()) return;
  const int width = std::max(1, int(window->bounds().size.width));
  const int height = std::max(1, int(window->bounds().size.height));
  if (!desktopWindow_) {
    // On X11 created hidden and mapped here: SDL's own showing waits for the server's word that
    // the window is mapped, and on a connection that broke meanwhile it waits forever.
    const Uint32 flags = x11_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    std::string error;
    xwatch::guard([&] {
      desktopWindow_ = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, width, height, flags);
      if (!desktopWindow_) error = SDL_GetError();
    });
    if (!desktopWindow_ && !xwatch::lost()) {
      std::fprintf(stderr, "UIApplicationMain: cannot open a window on the display (%s); running without one\n",
                   foundation::printableText(error).c_str());
      return;
    }
    if (desktopWindow_) findConnection();
  } else {
    xwatch::guard([&] { SDL_SetWindowSize(desktopWindow_, width, height); });
  }
  // A loss met meanwhile ends the application at the next tick.
  if (!xwatch::lost()) map();
  window_ = window;
  wholeWindowDirty_ = true;
  scheduleTick();
}

void DesktopWindowServer::findConnection() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(desktopWindow_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  xWindow_ = info.info.x11.window;
  if (!xwatch::lost()) presenter_ = SharedMemoryPresenter::open(display_, xWindow_);
}

void DesktopWindowServer::map() {
  if (!display_) {
    xwatch::guard([&] { SDL_ShowWindow(desktopWindow_); });
    return;
  }
  // SDL learns of it from the server's MapNotify, as when a window manager maps it.
  xwatch::guard([&] {
    XMapRaised(display_, xWindow_);
    XFlush(display_);
  });
}

void DesktopWindowServer::scheduleTick() {
  if (ticking_) return;
  ticking_ = true;
  dispatch::mainQueue().asyncAfter(kTickInterval, [weak = weak_from_this()] {
    if (auto server = weak.lock()) {
      server->ticking_ = false;
      server->tick();
    }
  });
}

void DesktopWindowServer::tick() {
  events_.clear();
  SDL_Surface* surface = nullptr;
  // One hand-off to the desktop thread a tick, and one more when pixels go through the surface.
  xwatch::guard([&] {
    for (SDL_Event event; SDL_PollEvent(&event);) events_.push_back(event);
    // Valid for this tick: SDL makes it anew after a resize, which these events report.
    if (desktopWindow_) surface = SDL_GetWindowSurface(desktopWindow_);
  });
  if (xwatch::lost()) {
    // As the window's close, and no further tick: nothing may talk to the display again.
    std::fprintf(stderr, "UIApplicationMain: lost the display (X connection to %s broken); ending\n",
                 foundation::printableText(xwatch::lostDisplay()).c_str());
    dispatch::mainQueue().stop();
    return;
  }
  for (const SDL_Event& event : events_) handle(event);
  if (auto window = window_.lock(); window && visible_ && surface) redraw(*window, surface);
  scheduleTick();
}

void DesktopWindowServer::handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    dispatch::mainQueue().stop();
    return;
  }
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      dispatch::mainQueue().stop();
      break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
      setVisible(false);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      setVisible(true);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      wholeWindowDirty_ = true;
      break;
    default:
      break;
  }
}

void DesktopWindowServer::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  wholeWindowDirty_ = wholeWindowDirty_ || visible;
  const auto application = application_.lock();
  if (!application) return;
  if (visible)
    application->enterForeground();
  else
    application->enterBackground();
}

std::pair<int, int> DesktopWindowServer::laidOut(const std::shared_ptr<quartz::Layer>& layer) {
  Picture& picture = pictures_[layer.get()];
  picture.seen = true;
  if (!picture.layer) picture.layer = layer;
  const quartz::ContentsState state = layer->contentsState();
  // A picture that lands after this is drawn now or on the next tick.
  if (state.generation != picture.generation) {
    picture.generation = state.generation;
    picture.fresh = true;
  }
  return {state.width, state.height};
}

void DesktopWindowServer::redraw(Window& window, SDL_Surface* surface) {
  window.layoutIfNeeded();
  for (auto& [layer, picture] : pictures_) picture.fresh = picture.seen = false;
  paintSteps(window, nextSteps_, [this](const std::shared_ptr<quartz::Layer>& layer) { return laidOut(layer); });
  if (std::erase_if(pictures_, [](const auto& entry) { return !entry.second.seen; }) && presenter_)
    presenter_->forgetUnless([this](const quartz::Layer* layer) { return pictures_.contains(layer); });

  const PixelRect whole{0, 0, surface->w, surface->h};
  dirty_.clear();
  straight_.clear();
  if (wholeWindowDirty_ || nextSteps_ != steps_) {
    dirty_.push_back(toSDL(whole));
  } else {
    for (std::size_t i = 0; i < nextSteps_.size(); ++i) {
      const PaintStep& step = nextSteps_[i];
      const PixelRect r = step.area.intersect(whole);
      if (!step.layer || r.empty() || !pictures_.at(step.layer.get()).fresh) continue;
      if (const auto source = presenter_ && r == step.area ? straightSource(nextSteps_, i) : std::nullopt)
        straight_.push_back({step.layer, step.contentWidth, step.contentHeight, *source, r});
      else
        dirty_.push_back(toSDL(r));
    }
  }
  steps_.swap(nextSteps_);
  wholeWindowDirty_ = false;
  if (!dirty_.empty()) paintDirty(surface);
  if (straight_.empty() || xwatch::lost()) return;
  switch (presenter_->show(straight_)) {
    case SharedMemoryPresenter::Result::Shown:
      break;
    case SharedMemoryPresenter::Result::Resized:
      wholeWindowDirty_ = true;
      break;
    case SharedMemoryPresenter::Result::Failed:
      // Through the window's surface from now on, starting with all of it.
      presenter_.reset();
      wholeWindowDirty_ = true;
      break;
  }
}

void DesktopWindowServer::paintDirty(SDL_Surface* surface) {
  // Drawn straight into the window's pixels when they are 0x00RRGGBB words, else converted.
  SDL_Surface* target = surface;
  if (surface->format->format != SDL_PIXELFORMAT_RGB888) {
    if (!backing_ || backing_->w != surface->w || backing_->h != surface->h) {
      if (backing_) SDL_FreeSurface(backing_);
      backing_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
      if (!backing_) return;
    }
    target = backing_;
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  const Canvas canvas{static_cast<std::uint32_t*>(target->pixels), target->w, target->h,
                      std::size_t(target->pitch) / sizeof(std::uint32_t)};
  bool laidOut = true;
  for (const SDL_Rect& r : dirty_) laidOut = paint(steps_, canvas, {r.x, r.y, r.x + r.w, r.y + r.h}) && laidOut;
  // A picture of a new size landed since layout: the next tick lays the window out again.
  wholeWindowDirty_ = !laidOut;
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface)
    for (const SDL_Rect& r : dirty_) {
      SDL_Rect to = r;
      SDL_BlitSurface(target, &r, surface, &to);
    }
  xwatch::guard([&] { SDL_UpdateWindowSurfaceRects(desktopWindow_, dirty_.data(), int(dirty_.size())); });
}

}  // namespace platform::uikit
