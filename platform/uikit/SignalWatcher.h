#pragma once
// Turns the process's job-control and end signals into the application's lifecycle, on a thread
// of its own: SIGTSTP runs the background handlers on the main queue before the process stops,
// SIGCONT brings the application back to the foreground, SIGINT and SIGTERM end the run loop.
#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/uikit/UIApplication.h"

namespace platform::uikit {

class SignalWatcher {
 public:
  // The signals it takes. They must be blocked in every thread, from before any thread starts.
  static sigset_t handledSignals();
  // Takes a SIGINT or SIGTERM still pending once the application has ended: it asked for what is
  // done, and must not end a later run.
  static void discardEndRequests();

  explicit SignalWatcher(std::weak_ptr<Application> application);
  // Once the run loop has ended: a stop request still waiting for the main queue is given up.
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void watch();
  // Runs the background handlers on the main queue and waits for them; false once quitting.
  bool enterBackground();
  void stopForThePendingRequest();

  std::weak_ptr<Application> application_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace platform::uikit
