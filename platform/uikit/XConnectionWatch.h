#pragma once
// Keeps a broken X connection from ending the process, or crashing it. libX11 meets a broken
// connection (the server died, or the socket was cut) inside whichever call reads or writes it,
// and calls the process's I/O error handler and then the connection's exit handler, whose
// defaults exit(1): from any thread, while libVLC's threads still play, with no teardown and no
// snapshot. Nor may the call that met it go on: libX11 keeps every later request in its output
// buffer and crashes once that is full (or at once, before a connection's set-up is done), and
// the extension libraries under SDL (libXi, libXext) crash on the replies they do not get.
//
// So the calls into SDL and Xlib that may talk to the server run through guard(), on a thread of
// their own while the caller waits, and every Xlib connection that this process opens after
// watchNewConnections() gets an exit handler that records the loss and, on that thread, stops
// it for good where it is: the call never goes on, its memory stays reachable on that thread's
// stack, and guard() returns false to its caller, who must call into SDL and Xlib no more. A loss
// met on another thread (xcb's own calls) is only recorded. The handler is set on each
// connection as it is made, in its display lock's initialisation, which libX11 runs for every
// new connection before its first request once set up: libX11 reads the exit handler before it
// calls the process's handler, so setting it later, or from there, would be too late.
//
// The desktop (SDL) opens every Xlib connection of this process; libVLC opens none in our
// players.
#include <string>
#include <type_traits>

namespace platform::uikit::xwatch {

// The name of the thread that guarded calls run on.
inline constexpr const char* kThreadName = "desktop";

// Watches every Xlib connection opened from now on. Before they are opened; idempotent.
void watchNewConnections();

// Whether a watched connection broke.
bool lost();

// The display of the first one that broke (":N"), or "" while none did.
std::string lostDisplay();

namespace detail {
void call(void (*run)(void*), void* argument);
}

// Runs `call` (SDL or Xlib calls) on the thread of the desktop's connections and waits for it;
// false when a loss was met inside, or before. Main thread.
template <class Call>
bool guard(Call&& call) {
  if (lost()) return false;
  detail::call([](void* c) { (*static_cast<std::remove_reference_t<Call>*>(c))(); }, &call);
  return !lost();
}

}  // namespace platform::uikit::xwatch
