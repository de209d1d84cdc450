// The notification centre: block observers on the main thread, tokens, removal, posting.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

using namespace platform::foundation;
using platform::dispatch::mainQueue;

namespace {

class NotificationCenterTest : public ::testing::Test {
 protected:
  // Each test gets a fresh main queue on a manual clock. TearDown removes every observer the test
  // added before resetting the queue.
  void SetUp() override { mainQueue().reset(std::make_shared<platform::dispatch::ManualMonotonicClock>()); }
  void TearDown() override {
    for (const auto& t : tokens) center.removeObserver(t);
    mainQueue().reset();
  }
  NotificationCenter center;
  std::vector<std::shared_ptr<NotificationCenter::Token>> tokens;
  std::vector<std::string> calls;
};

// The two "A" observers are called in registration order, and the "B" observer is skipped. Tokens
// differ even for the same name.
TEST_F(NotificationCenterTest, PostReachesObserversOfThatNameInRegistrationOrderUntilRemoved) {
  tokens.push_back(center.addObserver("A", [&](const Notification& n) { calls.push_back("1:" + n.name); }));
  tokens.push_back(center.addObserver("B", [&](const Notification& n) { calls.push_back("2:" + n.name); }));
  tokens.push_back(center.addObserver("A", [&](const Notification& n) { calls.push_back("3:" + n.name); }));
  EXPECT_NE(tokens[0], tokens[2]);

  center.post("A");
  EXPECT_EQ(calls, (std::vector<std::string>{"1:A", "3:A"}));

  center.removeObserver(tokens[0]);
  // Removing an already removed token is a no-op, and posting "C" reaches nobody. That leaves the
  // "B" observer and the third observer.
  center.removeObserver(tokens[0]);  // a second removal does nothing
  calls.clear();
  center.post("A");
  center.post("C");
  EXPECT_EQ(calls, (std::vector<std::string>{"3:A"}));
  EXPECT_EQ(center.observerCount(), 2u);
}

TEST_F(NotificationCenterTest, ObserverRemovedByAnEarlierBlockOfTheSamePostIsNotCalled) {
  // tokens[1] is in place before post runs, so the first block removes the second observer in the
  // middle of the same post, and the second is then skipped.
  tokens.push_back(center.addObserver("A", [&](const Notification&) {
    calls.push_back("first");
    center.removeObserver(tokens[1]);
  }));
  tokens.push_back(center.addObserver("A", [&](const Notification&) { calls.push_back("second"); }));
  center.post("A");
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

// post from another thread blocks until the main thread has run the observers through runUntil.
// ranBeforePostReturned is read right after post returns.
TEST_F(NotificationCenterTest, PostFromAnotherThreadRunsBlocksOnTheMainThreadAndWaitsForThem) {
  const auto mainId = std::this_thread::get_id();
  std::thread::id ranOn;
  tokens.push_back(center.addObserver("A", [&](const Notification&) { ranOn = std::this_thread::get_id(); }));
  std::atomic<bool> posted{false};
  bool ranBeforePostReturned = false;
  std::thread poster([&] {
    center.post("A");
    ranBeforePostReturned = ranOn == mainId;
    posted = true;
  });
  EXPECT_TRUE(mainQueue().runUntil([&] { return posted.load(); }, std::chrono::seconds(10)));
  poster.join();
  EXPECT_TRUE(ranBeforePostReturned);
}

}  // namespace
