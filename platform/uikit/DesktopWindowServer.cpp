#include "platform/uikit/DesktopWindowServer.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/PrintableText.h"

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
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "UIApplicationMain: cannot reach the display (%s); running without a window\n",
                 foundation::printableText(SDL_GetError()).c_str());
    return nullptr;
  }
  // On X11 the window's pixels live in shared memory and only changed rectangles are sent: no
  // GPU context to feed, and no wait for the display's refresh.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  std::shared_ptr<DesktopWindowServer> server(new DesktopWindowServer(std::move(application)));
  WindowServer::setCurrent(server.get());
  return server;
}

DesktopWindowServer::DesktopWindowServer(std::weak_ptr<Application> application)
    : application_(std::move(application)) {}

DesktopWindowServer::~DesktopWindowServer() {
  if (WindowServer::current() == this) WindowServer::setCurrent(nullptr);
  if (backing_) SDL_FreeSurface(backing_);
  if (desktopWindow_) SDL_DestroyWindow(desktopWindow_);
  SDL_Quit();
}

void DesktopWindowServer::show(const std::shared_ptr<Window>& window) {
  const int width = std::max(1, int(window->bounds().size.width));
  const int height = std::max(1, int(window->bounds().size.height));
  if (!desktopWindow_) {
    desktopWindow_ = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_SHOWN);
    if (!desktopWindow_) {
      std::fprintf(stderr, "UIApplicationMain: cannot open a window on the display (%s); running without one\n",
                   foundation::printableText(SDL_GetError()).c_str());
      return;
    }
  } else {
    SDL_SetWindowSize(desktopWindow_, width, height);
    SDL_ShowWindow(desktopWindow_);
  }
  window_ = window;
  wholeWindowDirty_ = true;
  scheduleTick();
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
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
  if (auto window = window_.lock(); window && visible_) redraw(*window);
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

const quartz::Image* DesktopWindowServer::refreshed(const std::shared_ptr<quartz::Layer>& layer) {
  Picture& picture = pictures_[layer.get()];
  picture.seen = true;
  if (!picture.layer) picture.layer = layer;
  // The one copy of each new picture; a picture that lands between the two reads is copied
  // again on the next tick.
  if (const auto generation = layer->contentsGeneration(); generation != picture.generation) {
    picture.image = layer->contents();
    picture.generation = generation;
    picture.fresh = true;
  }
  return &picture.image;
}

void DesktopWindowServer::redraw(Window& window) {
  window.layoutIfNeeded();
  for (auto& [layer, picture] : pictures_) picture.fresh = picture.seen = false;
  std::vector<PaintStep> steps =
      paintSteps(window, [this](const std::shared_ptr<quartz::Layer>& layer) { return refreshed(layer); });
  std::erase_if(pictures_, [](const auto& entry) { return !entry.second.seen; });

  SDL_Surface* surface = SDL_GetWindowSurface(desktopWindow_);
  if (!surface) return;
  const PixelRect whole{0, 0, surface->w, surface->h};
  std::vector<SDL_Rect> dirty;
  if (wholeWindowDirty_ || steps != steps_) {
    dirty.push_back(toSDL(whole));
  } else {
    for (const auto& step : steps)
      if (const PixelRect r = step.area.intersect(whole); step.layer && !r.empty() && pictures_.at(step.layer.get()).fresh)
        dirty.push_back(toSDL(r));
  }
  steps_ = std::move(steps);
  wholeWindowDirty_ = false;
  if (dirty.empty()) return;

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
  const ContentsLookup cached = [this](const std::shared_ptr<quartz::Layer>& layer) -> const quartz::Image* {
    const auto it = pictures_.find(layer.get());
    return it == pictures_.end() ? nullptr : &it->second.image;
  };
  for (const SDL_Rect& r : dirty) paint(steps_, cached, canvas, {r.x, r.y, r.x + r.w, r.y + r.h});
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface)
    for (const SDL_Rect& r : dirty) {
      SDL_Rect to = r;
      SDL_BlitSurface(target, &r, surface, &to);
    }
  SDL_UpdateWindowSurfaceRects(desktopWindow_, dirty.data(), int(dirty.size()));
}

}  // namespace platform::uikit
