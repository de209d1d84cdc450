#pragma once
// A serial background queue: one worker thread runs blocks one at a time, in submission order.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform::modules {

class SerialQueue {
 public:
  using Block = std::function<void()>;

  explicit SerialQueue(std::string label);
  // Runs what is still queued, then joins the worker.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(Block block);  // any thread
  bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }
  const std::string& label() const { return label_; }

  // The queue that asynchronous functions without a queue of their own share, across all modules.
  static SerialQueue& asyncFunctions();

 private:
  void work();

  std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Block> blocks_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace platform::modules
