/*
 * Implements the main queue as a mutex-guarded map ordered by deadline, then by a sequence number,
 * so equal deadlines run in submission order. Any thread enqueues and notifies the condition
 * variable. The main thread takes one due item at a time under the lock and runs it outside, so a
 * block may itself enqueue or call sync. runUntil, run and finish wait on that condition variable
 * between drains; closed_ and handoffs_ govern the shutdown that finish performs, and reset
 * reopens the queue with a new clock.
 */
#include "platform/dispatch/MainQueue.h"

#include <cassert>
#include <future>
#include <stdexcept>

namespace platform::dispatch {

MainQueue::MainQueue()
    : clock_(std::make_shared<RealMonotonicClock>()), mainThread_(std::this_thread::get_id()) {}

MainQueue& mainQueue() {
  static MainQueue queue;
  return queue;
}

TimePoint MainQueue::now() const {
  std::lock_guard lock(mutex_);
  return clock_->now();
}

void MainQueue::enqueue(TimePoint deadline, Block block) {
  Block dropped;  // a closed queue runs nothing more; what the block holds goes outside the lock
  {
    std::lock_guard lock(mutex_);
    if (closed_)
      dropped = std::move(block);
    else
      items_.emplace(Key{deadline, nextSeq_++}, std::move(block));
  }
  // Notifying after the lock is released lets a woken waiter take the mutex at once.
  wake_.notify_all();
}

void MainQueue::async(Block block) { enqueue(now(), std::move(block)); }

void MainQueue::async(std::shared_ptr<WorkItem> item) {
  async([item = std::move(item)] { item->perform(); });
}

void MainQueue::asyncAfter(Duration delay, Block block) {
  enqueue(now() + delay, std::move(block));
}

void MainQueue::asyncAfter(Duration delay, std::shared_ptr<WorkItem> item) {
  asyncAfter(delay, [item = std::move(item)] { item->perform(); });
}

void MainQueue::sync(const Block& block) {
  if (isMainThread()) {
    block();
    return;
  }
  // The promise is shared so that the block's copy keeps it alive. Capturing block by reference
  // relies on this call not returning before that copy has run or been destroyed.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  // Only the block holds the promise: dropped unrun, it breaks it.
  async([&block, done = std::move(done)] {
    try {
      block();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  try {
    finished.get();
  } catch (const std::future_error& error) {
    if (error.code() != std::future_errc::broken_promise) throw;
    // The queue closed and dropped the block unrun: the main thread will not turn again.
    block();
  }
}

MainQueue::Handoff MainQueue::expectHandoff() {
  {
    std::lock_guard lock(mutex_);
    ++handoffs_;
  }
  // A null shared_ptr with a custom deleter: the deleter runs once, when the last Handoff copy
  // goes, lowering the count and waking a waiting finish.
  return Handoff(std::shared_ptr<void>(nullptr, [this](void*) {
    {
      std::lock_guard lock(mutex_);
      --handoffs_;
    }
    wake_.notify_all();
  }));
}

void MainQueue::finish() {
  assert(isMainThread());
  std::map<Key, Block> dropped;
  for (;;) {
    drain();
    std::unique_lock lock(mutex_);
    // Work that came due while draining runs before the queue decides to close; an item not yet
    // due does not hold the queue open.
    if (!items_.empty() && items_.begin()->first.deadline <= clock_->now()) continue;
    if (handoffs_ > 0) {
      wake_.wait(lock);  // new work, or a handoff let go
      continue;
    }
    closed_ = true;
    dropped.swap(items_);
    break;
  }
  // `dropped` releases what the blocks not yet due captured here, outside the lock.
}

void MainQueue::bindToCurrentThread() { mainThread_ = std::this_thread::get_id(); }

void MainQueue::reset(std::shared_ptr<MonotonicClock> clock) {
  std::map<Key, Block> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(items_);
    clock_ = clock ? std::move(clock) : std::make_shared<RealMonotonicClock>();
    stopRequested_ = false;
    closed_ = false;
  }
  bindToCurrentThread();
  // `dropped` releases what the blocks captured here, outside the lock.
}

bool MainQueue::takeDue(Block& out) {
  std::lock_guard lock(mutex_);
  auto first = items_.begin();
  if (first == items_.end() || first->first.deadline > clock_->now()) return false;
  out = std::move(first->second);
  items_.erase(first);
  return true;
}

bool MainQueue::runOnce() {
  assert(isMainThread());
  Block block;
  if (!takeDue(block)) return false;
  // The block runs outside the lock, so it may enqueue more work or call sync from the main
  // thread.
  block();
  return true;
}

std::size_t MainQueue::drain() {
  std::size_t ran = 0;
  while (runOnce()) ++ran;
  return ran;
}

void MainQueue::advance(Duration d) {
  std::shared_ptr<MonotonicClock> clock;
  {
    std::lock_guard lock(mutex_);
    clock = clock_;
  }
  auto* manual = dynamic_cast<ManualMonotonicClock*>(clock.get());
  if (!manual) throw std::logic_error("MainQueue::advance needs a manual clock");
  // Each step jumps the manual clock to the next deadline within target and drains, so work sees
  // the clock at its own deadline. For example, with items at +1 s and +3 s and d = 5 s, they run
  // at 1 s and 3 s, then the clock rests at 5 s. Work queued during the drains with a deadline at
  // or before target is picked up too.
  const TimePoint target = manual->now() + d;
  for (;;) {
    drain();
    TimePoint next;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty() || items_.begin()->first.deadline > target) break;
      next = items_.begin()->first.deadline;
    }
    if (next > manual->now()) manual->set(next);
  }
  if (target > manual->now()) manual->set(target);
  drain();
}

bool MainQueue::runUntil(const std::function<bool()>& done, Duration realTimeout) {
  const auto giveUp = std::chrono::steady_clock::now() + realTimeout;
  for (;;) {
    drain();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    if (stopRequested_) return done();
    if (!items_.empty() && items_.begin()->first.deadline <= clock_->now()) continue;
    auto wakeAt = giveUp;
    // A manual clock never moves by itself, so only the real clock's next deadline shortens the
    // wait.
    if (!items_.empty() && !clock_->isManual()) {
      const auto due = items_.begin()->first.deadline - clock_->now();
      wakeAt = std::min(wakeAt, std::chrono::steady_clock::now() +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(due));
    }
    if (std::chrono::steady_clock::now() >= giveUp) return done();
    // Woken by new work, stop(), the next deadline, or a short tick so that done() is re-read.
    wakeAt = std::min(wakeAt, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    wake_.wait_until(lock, wakeAt);
  }
}

void MainQueue::runFor(Duration realTime) {
  runUntil([] { return false; }, realTime);
}

void MainQueue::run() {
  for (;;) {
    drain();
    std::unique_lock lock(mutex_);
    if (stopRequested_) return;
    if (!items_.empty() && items_.begin()->first.deadline <= clock_->now()) continue;
    // On a manual clock, deadlines pass only through advance or set, so the loop waits for a
    // notification rather than a time.
    if (items_.empty() || clock_->isManual()) {
      wake_.wait(lock);
    } else {
      const auto due = items_.begin()->first.deadline - clock_->now();
      if (due > Duration::zero()) wake_.wait_for(lock, due);
    }
  }
}

void MainQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
}

std::size_t MainQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace platform::dispatch
