#include "platform/uikit/SignalWatcher.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <initializer_list>

#include "platform/dispatch/MainQueue.h"

namespace platform::uikit {

// Why SIGTSTP is never taken. A stop request has to wait for the background handlers, which run
// on the main thread, however busy it is. Taking SIGTSTP and stopping afterwards with a signal of
// our own loses a continue that comes in the meantime: generating a stop signal discards a
// pending SIGCONT, and the process would stay stopped. So SIGTSTP stays pending (blocked) while
// the handlers run, and the kernel settles the race: a SIGCONT generated at any time after it
// discards it, leaving nothing to stop; otherwise unblocking SIGTSTP on this thread delivers it
// with its default action, and the process stops there and then. The signal descriptor only
// wakes this thread; it is never read.
//
// The exception is an orphaned process group (no job-control shell above it), where the kernel
// drops the default action of SIGTSTP. There the process stops with SIGSTOP after a last look for
// a continue; a SIGCONT generated between that look and SIGSTOP, a few instructions, is still
// lost: no POSIX call stops a process only when no continue is pending.

namespace {

bool isPending(int sig) {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, sig) == 1;
}

sigset_t only(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  return set;
}

}  // namespace

sigset_t SignalWatcher::handledSignals() { return only({SIGINT, SIGTERM, SIGTSTP, SIGCONT}); }

void SignalWatcher::discardEndRequests() {
  const sigset_t ends = only({SIGINT, SIGTERM});
  const timespec now{};
  while (sigtimedwait(&ends, nullptr, &now) > 0) {
  }
}

SignalWatcher::SignalWatcher(std::weak_ptr<Application> application)
    : application_(std::move(application)), thread_([this] { watch(); }) {}

SignalWatcher::~SignalWatcher() {
  quit_ = true;
  thread_.join();
}

void SignalWatcher::watch() {
  const sigset_t handled = handledSignals();
  const sigset_t taken = only({SIGINT, SIGTERM, SIGCONT});
  const int pendingFd = signalfd(-1, &handled, SFD_CLOEXEC);
  bool inBackground = false;  // the background handlers ran and no foreground followed yet
  while (!quit_) {
    pollfd wake{pendingFd, POLLIN, 0};
    ::poll(&wake, 1, 100);  // the timeout lets quit_ be seen
    const timespec none{0, 0};
    for (int sig; (sig = sigtimedwait(&taken, nullptr, &none)) > 0;) {
      if (sig == SIGINT || sig == SIGTERM) {
        dispatch::mainQueue().stop();
        ::close(pendingFd);
        return;
      }
      // SIGCONT: back from a stop, or a stop called off before it happened.
      if (inBackground) {
        inBackground = false;
        dispatch::mainQueue().async([app = application_] {
          if (auto a = app.lock()) a->enterForeground();
        });
      }
    }
    if (!isPending(SIGTSTP)) continue;
    // The handlers run before the process stops, as an application finishes its move to the
    // background before it is suspended; once, however many stop requests come before a continue.
    if (!inBackground) {
      if (!enterBackground()) break;
      inBackground = true;
    }
    stopForThePendingRequest();
  }
  ::close(pendingFd);
}

bool SignalWatcher::enterBackground() {
  auto ran = std::make_shared<std::promise<void>>();
  auto finished = ran->get_future();
  dispatch::mainQueue().async([app = application_, ran] {
    if (auto a = app.lock()) a->enterBackground();
    ran->set_value();
  });
  // Not a plain sync: once the run loop has ended, teardown joins this thread.
  while (finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (quit_) return false;
  return true;
}

void SignalWatcher::stopForThePendingRequest() {
  const sigset_t stop = only({SIGTSTP});
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // stops here, unless a continue came first
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // After a stop, the continue that ended it is pending; after a continue that called the stop
  // off, too; a new stop request is pending itself. With none of them the kernel dropped the stop.
  if (!isPending(SIGCONT) && !isPending(SIGTSTP)) kill(getpid(), SIGSTOP);
}

}  // namespace platform::uikit
