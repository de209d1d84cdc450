#pragma once
// Clocks behind the main queue (monotonic) and behind wall-clock dates.
#include <atomic>
#include <chrono>
#include <memory>

namespace platform::dispatch {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
using WallTime = std::chrono::time_point<std::chrono::system_clock, Duration>;

// Seconds as a double, the way intervals are written in the system code.
constexpr Duration seconds(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual TimePoint now() const = 0;
  // A manual clock only moves when a test advances it; the queue never sleeps on it.
  virtual bool isManual() const { return false; }
};

class RealMonotonicClock final : public MonotonicClock {
 public:
  TimePoint now() const override;
};

class ManualMonotonicClock final : public MonotonicClock {
 public:
  TimePoint now() const override { return TimePoint(Duration(ns_.load())); }
  bool isManual() const override { return true; }
  void advance(Duration d) { ns_ += d.count(); }
  void set(TimePoint t) { ns_ = t.time_since_epoch().count(); }

 private:
  std::atomic<Duration::rep> ns_{0};
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual WallTime now() const = 0;
};

class RealWallClock final : public WallClock {
 public:
  WallTime now() const override;
};

// A wall clock that tests set, backwards as well as forwards.
class ManualWallClock final : public WallClock {
 public:
  ManualWallClock();
  WallTime now() const override { return WallTime(Duration(ns_.load())); }
  void set(WallTime t) { ns_ = t.time_since_epoch().count(); }
  void advance(Duration d) { ns_ += d.count(); }

 private:
  std::atomic<Duration::rep> ns_;
};

// Now on the process-wide wall clock (real unless a test installs another).
WallTime wallNow();
void setWallClock(std::shared_ptr<const WallClock> clock);  // nullptr restores the real one

// Interval a - b in seconds.
double secondsBetween(WallTime a, WallTime b);

}  // namespace platform::dispatch
