// The main queue: ordering, deadlines on the manual clock, cancellation, sync from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"

using namespace platform::dispatch;

namespace {

class MainQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { mainQueue().reset(clock); }
  void TearDown() override { mainQueue().reset(); }
  std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>();
  std::vector<std::string> ran;
};

TEST_F(MainQueueTest, RunsAsyncWorkInOrderAndDelayedWorkAtItsDeadlineOnly) {
  mainQueue().asyncAfter(seconds(0.7), [&] { ran.push_back("late"); });
  mainQueue().asyncAfter(seconds(0.1), [&] { ran.push_back("delayed-1"); });
  mainQueue().asyncAfter(seconds(0.1), [&] { ran.push_back("delayed-2"); });
  mainQueue().async([&] { ran.push_back("first"); });
  mainQueue().async([&] { ran.push_back("second"); });

  mainQueue().drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));

  mainQueue().advance(seconds(0.1) - std::chrono::nanoseconds(1));
  EXPECT_EQ(ran.size(), 2u) << "nothing delayed may run before its deadline";
  mainQueue().advance(std::chrono::nanoseconds(1));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "delayed-1", "delayed-2"}));

  mainQueue().advance(seconds(0.6) - std::chrono::nanoseconds(1));
  EXPECT_EQ(ran.size(), 4u);
  mainQueue().advance(std::chrono::nanoseconds(1));
  EXPECT_EQ(ran.back(), "late");
}

TEST_F(MainQueueTest, WorkQueuedByWorkWithinAnAdvanceRunsAtItsOwnDeadline) {
  // 0.1 s then 0.7 s later: the second deadline is measured from when the first work ran.
  TimePoint secondRanAt{};
  mainQueue().asyncAfter(seconds(0.1), [&] {
    mainQueue().asyncAfter(seconds(0.7), [&] { secondRanAt = clock->now(); });
  });
  mainQueue().advance(seconds(1.0));
  EXPECT_EQ(secondRanAt.time_since_epoch(), seconds(0.8));
}

TEST_F(MainQueueTest, CancelledWorkItemNeverRuns) {
  auto kept = std::make_shared<WorkItem>([&] { ran.push_back("kept"); });
  auto cancelled = std::make_shared<WorkItem>([&] { ran.push_back("cancelled"); });
  mainQueue().asyncAfter(seconds(0.7), cancelled);
  mainQueue().asyncAfter(seconds(0.7), kept);
  mainQueue().advance(seconds(0.3));
  cancelled->cancel();
  mainQueue().advance(seconds(1.0));
  EXPECT_EQ(ran, (std::vector<std::string>{"kept"}));
  EXPECT_TRUE(cancelled->isCancelled());
}

TEST_F(MainQueueTest, SyncFromAnotherThreadReturnsOnlyAfterTheMainThreadRanTheBlock) {
  const auto mainId = std::this_thread::get_id();
  std::atomic<bool> returned{false};
  std::thread::id ranOn;
  bool ranBeforeReturn = false;
  bool otherThreadIsMain = true;
  std::thread other([&] {
    otherThreadIsMain = isMainThread();
    bool ranHere = false;
    mainQueue().sync([&] {
      ranOn = std::this_thread::get_id();
      ranHere = true;
    });
    ranBeforeReturn = ranHere;
    returned = true;
  });
  EXPECT_TRUE(mainQueue().runUntil([&] { return returned.load(); }, std::chrono::seconds(10)));
  other.join();
  EXPECT_TRUE(isMainThread());
  EXPECT_FALSE(otherThreadIsMain);
  EXPECT_EQ(ranOn, mainId);
  EXPECT_TRUE(ranBeforeReturn);
}

TEST_F(MainQueueTest, SyncOnTheMainThreadRunsInline) {
  bool ran = false;
  mainQueue().sync([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(WallClockTest, ManualWallClockMovesBackAndForward) {
  auto wall = std::make_shared<ManualWallClock>();
  setWallClock(wall);
  const WallTime start = wallNow();
  wall->advance(-seconds(5.0));
  EXPECT_DOUBLE_EQ(secondsBetween(wallNow(), start), -5.0);
  wall->advance(seconds(8.5));
  EXPECT_DOUBLE_EQ(secondsBetween(wallNow(), start), 3.5);
  setWallClock(nullptr);
  EXPECT_NEAR(secondsBetween(wallNow(), RealWallClock().now()), 0.0, 5.0);
}

}  // namespace
