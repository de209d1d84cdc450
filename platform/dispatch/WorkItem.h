#pragma once
#include <atomic>
#include <functional>

namespace platform::dispatch {

// A cancellable unit of work. A cancelled item never runs; cancel is safe from any thread.
class WorkItem {
 public:
  explicit WorkItem(std::function<void()> block) : block_(std::move(block)) {}
  WorkItem(const WorkItem&) = delete;
  WorkItem& operator=(const WorkItem&) = delete;

  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }
  void perform() {
    if (!cancelled_) block_();
  }

 private:
  std::atomic<bool> cancelled_{false};
  std::function<void()> block_;
};

}  // namespace platform::dispatch
