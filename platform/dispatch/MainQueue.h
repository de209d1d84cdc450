#pragma once
// The main dispatch queue: the one queue whose work runs on the main thread, in order.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/WorkItem.h"

namespace platform::dispatch {

class MainQueue {
 public:
  using Block = std::function<void()>;

  MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Submission, from any thread. Work runs in deadline order; equal deadlines in submission order.
  void async(Block block);
  void async(std::shared_ptr<WorkItem> item);
  void asyncAfter(Duration delay, Block block);  // deadline = clock now + delay
  void asyncAfter(Duration delay, std::shared_ptr<WorkItem> item);
  // From another thread: returns once the main thread has run the block.
  // On the main thread the block runs inline (a real main queue would deadlock there).
  // Once the queue has closed (finish), the block runs on the calling thread: no main thread
  // would ever answer.
  void sync(const Block& block);

  // Held by another thread while it may still hand work to the main queue (a notification in
  // flight that holds a view, an asynchronous function not yet run). Copies share one
  // expectation, which ends when the last copy goes.
  class Handoff {
   public:
    Handoff() = default;

   private:
    friend class MainQueue;
    explicit Handoff(std::shared_ptr<void> token) : token_(std::move(token)) {}
    std::shared_ptr<void> token_;
  };
  Handoff expectHandoff();  // any thread

  // The main thread's last turn, when the application's run loop has ended: runs due work until
  // none is due and no handoff is outstanding, so that what other threads still hand over runs,
  // and is released, on the main thread. Then the queue closes for good: work not yet due is
  // dropped here, later async work is dropped on the submitting thread, and sync runs its block
  // there. reset() opens it again.
  void finish();

  bool isMainThread() const { return std::this_thread::get_id() == mainThread_.load(); }
  TimePoint now() const;

  // Loop control, for the application's run loop and for tests.
  void bindToCurrentThread();  // the calling thread becomes the main thread
  // Drops all pending work, binds the calling thread and installs the clock (real when null).
  void reset(std::shared_ptr<MonotonicClock> clock = nullptr);
  bool runOnce();   // runs the first item due now; false when none is due
  std::size_t drain();  // runs due items until none is due
  // Manual clock only: runs work in deadline order, moving the clock to each deadline, and
  // leaves it at now + d.
  void advance(Duration d);
  // Runs due work until done() answers true or realTimeout passes; waits for work queued by
  // other threads and, on a real clock, for deadlines. Answers done().
  bool runUntil(const std::function<bool()>& done, Duration realTimeout);
  void runFor(Duration realTime);
  void run();   // until stop()
  void stop();  // from any thread
  std::size_t pendingCount() const;

 private:
  struct Key {
    TimePoint deadline;
    std::uint64_t seq;
    bool operator<(const Key& o) const {
      return deadline != o.deadline ? deadline < o.deadline : seq < o.seq;
    }
  };
  void enqueue(TimePoint deadline, Block block);
  // Takes the first item due at the clock's now, if any.
  bool takeDue(Block& out);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Key, Block> items_;
  std::uint64_t nextSeq_ = 0;
  std::shared_ptr<MonotonicClock> clock_;
  std::atomic<std::thread::id> mainThread_;
  bool stopRequested_ = false;
  bool closed_ = false;
  std::size_t handoffs_ = 0;
};

// The process-wide main queue and the main-thread query.
MainQueue& mainQueue();
inline bool isMainThread() { return mainQueue().isMainThread(); }

}  // namespace platform::dispatch
