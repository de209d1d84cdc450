#pragma once
// The desktop as window server (SDL2): the shown window gets a desktop window of its size that
// follows its views live, as renderView draws them. Everything runs on the main queue: a tick
// takes the desktop's events and redraws what changed; nothing waits for the display's refresh.
// A new picture at its own size that nothing covers goes straight from its layer to the X server
// (SharedMemoryPresenter) when the server can take it; the rest is painted into SDL's surface.
//
// Closing the desktop window ends the run loop, as SIGINT does. Hiding it (minimising, which a
// window manager does by unmapping it) sends the application to the background, as SIGTSTP
// does; showing it again brings the application back to the foreground, as SIGCONT does.
//
// Losing the display (the X server ends or the connection breaks) ends the run loop as closing
// the window does, and from then on nothing talks to the display again, teardown included; a
// display lost while SDL starts leaves the application without a window. Once the run loop has
// ended nothing is sent to the X server at all.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL_events.h>

#include "platform/uikit/SharedMemoryPresenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "platform/uikit/WindowServer.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
struct _XDisplay;

namespace platform::uikit {

class DesktopWindowServer final : public WindowServer,
                                  public std::enable_shared_from_this<DesktopWindowServer> {
 public:
  // How often the tick runs: new pictures reach the screen within this time. About a display's
  // refresh: drawing more often shows nothing more, and each tick costs a round trip to the server.
  static constexpr std::chrono::milliseconds kTickInterval{16};

  // Connects to the desktop that DISPLAY or WAYLAND_DISPLAY names and becomes the current window
  // server until destroyed. Null without either variable, and, with one line on standard error,
  // when the desktop cannot be reached. Main thread.
  static std::shared_ptr<DesktopWindowServer> connect(std::weak_ptr<Application> application);
  ~DesktopWindowServer() override;

  void show(const std::shared_ptr<Window>& window) override;

 private:
  // The picture of a layer last drawn, and whether this tick has a newer one.
  struct Picture {
    std::shared_ptr<quartz::Layer> layer;
    std::uint64_t generation = 0;
    bool fresh = false;
    bool seen = false;
  };

  explicit DesktopWindowServer(std::weak_ptr<Application> application);
  void findConnection();
  void map();
  void scheduleTick();
  void tick();
  void handle(const SDL_Event& event);
  void paintDirty(SDL_Surface* surface);
  void setVisible(bool visible);
  void redraw(Window& window, SDL_Surface* surface);
  std::pair<int, int> laidOut(const std::shared_ptr<quartz::Layer>& layer);

  std::weak_ptr<Application> application_;
  std::weak_ptr<Window> window_;
  SDL_Window* desktopWindow_ = nullptr;
  SDL_Surface* backing_ = nullptr;  // drawn into when the window's pixels are in another format
  bool visible_ = true;
  bool wholeWindowDirty_ = true;
  bool ticking_ = false;
  std::unordered_map<const quartz::Layer*, Picture> pictures_;
  std::vector<PaintStep> steps_;  // as last drawn
  // Reused each tick: nothing is allocated per picture.
  std::vector<PaintStep> nextSteps_;
  std::vector<SDL_Rect> dirty_;
  std::vector<SDL_Event> events_;
  // Fresh pictures that the server reads straight from their layers, when it can.
  std::unique_ptr<SharedMemoryPresenter> presenter_;
  std::vector<StraightPicture> straight_;
  // SDL's X connection and window, once it has one; null on other desktops.
  bool x11_ = false;
  _XDisplay* display_ = nullptr;
  unsigned long xWindow_ = 0;
};

}  // namespace platform::uikit
