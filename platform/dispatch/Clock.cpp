/*
 * Real clocks cast the standard steady and system clocks to nanosecond time points. One
 * process-wide wall clock sits behind a mutex, and wallNow copies its shared pointer under the
 * lock and reads it outside, so a concurrent setWallClock cannot destroy the clock during the
 * read.
 */
#include "platform/dispatch/Clock.h"

#include <mutex>

namespace platform::dispatch {

TimePoint RealMonotonicClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

WallTime RealWallClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

// Starts at the real time of construction rather than at the epoch.
ManualWallClock::ManualWallClock() : ns_(RealWallClock().now().time_since_epoch().count()) {}

namespace {
std::mutex gWallMutex;
std::shared_ptr<const WallClock>& wallSlot() {
  static std::shared_ptr<const WallClock> clock = std::make_shared<RealWallClock>();
  return clock;
}
}  // namespace

WallTime wallNow() {
  std::shared_ptr<const WallClock> clock;
  {
    std::lock_guard lock(gWallMutex);
    clock = wallSlot();
  }
  return clock->now();
}

void setWallClock(std::shared_ptr<const WallClock> clock) {
  std::lock_guard lock(gWallMutex);
  wallSlot() = clock ? std::move(clock) : std::make_shared<RealWallClock>();
}

double secondsBetween(WallTime a, WallTime b) {
  return std::chrono::duration<double>(a - b).count();
}

}  // namespace platform::dispatch
