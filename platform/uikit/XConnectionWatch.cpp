#include "platform/uikit/XConnectionWatch.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

// Last: libX11's headers define macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

// libX11 calls it with each new connection, before the connection's first request once set up
// (XOpenDisplay; libX11 sets it up for every connection since it initialises threads by itself).
// Not in libX11's installed headers, but exported.
extern "C" int (*_XInitDisplayLock_fn)(Display* display);

namespace platform::uikit::xwatch {

namespace {

int (*initDisplayLock)(Display*) = nullptr;
XIOErrorHandler otherIOErrorHandler = nullptr;
bool watching = false;

// Written once, by whichever thread met the first loss, before `lostFlag` is set.
char lostName[256];
std::atomic<bool> lostFlag{false};

// The thread that guarded calls run on, made at the first, and never ended: a loss stops it
// where it is. Allocated once and never freed, so that nothing it waits on is destroyed at exit.
struct Caller {
  std::mutex mutex;
  std::condition_variable changed;
  void (*run)(void*) = nullptr;
  void* argument = nullptr;
  bool returned = false;
  bool stopped = false;
  std::thread::id id;

  Caller() {
    std::thread thread([this] {
      pthread_setname_np(pthread_self(), kThreadName);
      std::unique_lock lock(mutex);
      for (;;) {
        changed.wait(lock, [&] { return run != nullptr; });
        lock.unlock();
        run(argument);
        lock.lock();
        run = nullptr;
        returned = true;
        changed.notify_all();
      }
    });
    id = thread.get_id();
    thread.detach();
  }

  // On this thread, within a call that met the loss: its caller goes on without it.
  [[noreturn]] void stop() {
    std::unique_lock lock(mutex);
    stopped = true;
    changed.notify_all();
    for (;;) changed.wait(lock);
  }
};

std::atomic<Caller*> caller{nullptr};

void onLost(Display* display, void*) {
  static std::atomic_flag first = ATOMIC_FLAG_INIT;
  if (!first.test_and_set()) {
    std::strncpy(lostName, DisplayString(display), sizeof lostName - 1);
    lostFlag.store(true, std::memory_order_release);
  }
  if (Caller* c = caller.load(); c && std::this_thread::get_id() == c->id) c->stop();
}

bool watched(Display* display) { return display->exit_handler == onLost; }

// The process's handler, which runs first: quiet for a watched connection, whose exit handler
// comes next; libX11's message and exit for any other.
int onIOError(Display* display) {
  if (watched(display)) return 0;
  return otherIOErrorHandler ? otherIOErrorHandler(display) : 0;
}

int initAndWatch(Display* display) {
  const int status = initDisplayLock ? initDisplayLock(display) : 0;
  if (status == 0) XSetIOErrorExitHandler(display, onLost, nullptr);
  return status;
}

}  // namespace

void watchNewConnections() {
  if (watching) return;
  watching = true;
  // Threads first: initialising them later would put libX11's own function back.
  XInitThreads();
  initDisplayLock = _XInitDisplayLock_fn;
  _XInitDisplayLock_fn = initAndWatch;
  otherIOErrorHandler = XSetIOErrorHandler(onIOError);
}

bool lost() { return lostFlag.load(std::memory_order_acquire); }

std::string lostDisplay() { return lost() ? std::string(lostName) : std::string(); }

void detail::call(void (*run)(void*), void* argument) {
  static Caller* const c = caller = new Caller;
  std::unique_lock lock(c->mutex);
  if (c->stopped) return;
  c->run = run;
  c->argument = argument;
  c->returned = false;
  c->changed.notify_all();
  c->changed.wait(lock, [&] { return c->returned || c->stopped; });
}

}  // namespace platform::uikit::xwatch
