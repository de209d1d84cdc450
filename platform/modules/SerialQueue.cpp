/*
 * Runs submitted blocks one at a time on a single worker thread that sleeps on a condition
 * variable.
 */
#include "platform/modules/SerialQueue.h"

namespace platform::modules {

// worker_ is declared last, so the thread starts only after the members it uses are built.
SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { work(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void SerialQueue::async(Block block) {
  {
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
  }
  wake_.notify_one();
}

void SerialQueue::work() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
      // The queue is found empty here only when stopping, so the destructor's join waits for every
      // queued block to run first.
      if (blocks_.empty()) return;
      block = std::move(blocks_.front());
      blocks_.pop_front();
    }
    block();  // what it captured is released here, on this thread
  }
}

SerialQueue& SerialQueue::asyncFunctions() {
  static SerialQueue queue("modules.async-functions");
  return queue;
}

}  // namespace platform::modules
