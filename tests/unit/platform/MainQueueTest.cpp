// The main queue: ordering, deadlines on the manual clock, cancellation, sync from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"

using namespace platform::dispatch;

namespace {

class MainQueueTest : public ::testing::Test {
 protected:
  // Each test starts with the queue on its own manual clock, so delayed work runs only when
  // advance moves time. TearDown resets the queue again for later tests.
  void SetUp() override { mainQueue().reset(clock); }
  void TearDown() override { mainQueue().reset(); }
  std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>();
  std::vector<std::string> ran;
};

TEST_F(MainQueueTest, RunsAsyncWorkInOrderAndDelayedWorkAtItsDeadlineOnly) {
  // Deadlines are queued out of order (0.7, 0.1, 0.1) before two plain async blocks. drain runs
  // only the async ones, in the order they were added.
  mainQueue().asyncAfter(seconds(0.7), [&] { ran.push_back("late"); });
  mainQueue().asyncAfter(seconds(0.1), [&] { ran.push_back("delayed-1"); });
  mainQueue().asyncAfter(seconds(0.1), [&] { ran.push_back("delayed-2"); });
  mainQueue().async([&] { ran.push_back("first"); });
  mainQueue().async([&] { ran.push_back("second"); });

  mainQueue().drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));

  // At 0.1 s minus 1 ns neither 0.1 s item is due. The next nanosecond lands exactly on the
  // deadline, so work runs once the clock reaches its deadline, and equal deadlines run in the
  // order added.
  mainQueue().advance(seconds(0.1) - std::chrono::nanoseconds(1));
  EXPECT_EQ(ran.size(), 2u) << "nothing delayed may run before its deadline";
  mainQueue().advance(std::chrono::nanoseconds(1));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "delayed-1", "delayed-2"}));

  // The clock now reads 0.1 s. The late item is due at 0.7 s, so 0.6 s minus 1 ns still leaves it
  // waiting.
  mainQueue().advance(seconds(0.6) - std::chrono::nanoseconds(1));
  EXPECT_EQ(ran.size(), 4u);
  mainQueue().advance(std::chrono::nanoseconds(1));
  EXPECT_EQ(ran.back(), "late");
}

TEST_F(MainQueueTest, WorkQueuedByWorkWithinAnAdvanceRunsAtItsOwnDeadline) {
  // 0.1 s then 0.7 s later: the second deadline is measured from when the first work ran.
  TimePoint secondRanAt{};
  // The first block runs at 0.1 s inside advance(1.0) and queues a second one for 0.1 + 0.7 = 0.8
  // s. That still falls within the same advance, so the second block sees the clock at 0.8 s, not
  // 1.0 s.
  mainQueue().asyncAfter(seconds(0.1), [&] {
    mainQueue().asyncAfter(seconds(0.7), [&] { secondRanAt = clock->now(); });
  });
  mainQueue().advance(seconds(1.0));
  EXPECT_EQ(secondRanAt.time_since_epoch(), seconds(0.8));
}

TEST_F(MainQueueTest, CancelledWorkItemNeverRuns) {
  // Held as shared WorkItems so the test keeps a handle for cancelling after the item is queued.
  auto kept = std::make_shared<WorkItem>([&] { ran.push_back("kept"); });
  auto cancelled = std::make_shared<WorkItem>([&] { ran.push_back("cancelled"); });
  mainQueue().asyncAfter(seconds(0.7), cancelled);
  mainQueue().asyncAfter(seconds(0.7), kept);
  mainQueue().advance(seconds(0.3));
  // Cancelled at 0.3 s, before its 0.7 s deadline. The item queued after it with the same deadline
  // still runs.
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
  // The other thread's sync blocks until the main thread runs the block. runUntil turns the queue
  // until the predicate holds or 10 s pass, and its result says which happened.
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

// On the main thread, sync must run the block inline; waiting for the queue would mean waiting on
// itself.
TEST_F(MainQueueTest, SyncOnTheMainThreadRunsInline) {
  bool ran = false;
  mainQueue().sync([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// Something that work holds, and the thread that let go of it last.
struct Held {
  // releasedOn is shared with the deleter so it outlives value. The deleter records which thread
  // dropped the last reference.
  std::shared_ptr<std::optional<std::thread::id>> releasedOn = std::make_shared<std::optional<std::thread::id>>();
  std::shared_ptr<int> value{new int(0), [on = releasedOn](int* p) {
                               *on = std::this_thread::get_id();
                               delete p;
                             }};
};

TEST_F(MainQueueTest, TheLastTurnRunsWhatAnotherThreadStillHandsOverThenDropsTheRest) {
  const auto mainId = std::this_thread::get_id();
  Held late, handed;
  // Moves late's only reference into a block due at 1 s, so its release shows when that block is
  // destroyed.
  mainQueue().asyncAfter(seconds(1), [&, held = std::move(late.value)] { ran.push_back("late"); });
  std::thread::id handedRanOn;
  // The handoff is taken before the thread starts and released only after the async call. The test
  // expects finish to keep turning until then, even with the 200 ms sleep.
  std::thread other([&, handoff = mainQueue().expectHandoff(), held = std::move(handed.value)]() mutable {
    // Long after the main thread has begun its last turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    mainQueue().async([&, held = std::move(held)] { handedRanOn = std::this_thread::get_id(); });
    handoff = {};
  });
  // finish is the last turn. Per the checks below, it runs the handed-over block on the main
  // thread and destroys not-yet-due work there too.
  mainQueue().finish();
  other.join();
  EXPECT_EQ(handedRanOn, mainId) << "the handed-over work ran in the last turn";
  EXPECT_EQ(*handed.releasedOn, mainId);
  EXPECT_EQ(*late.releasedOn, mainId) << "work not yet due is dropped by the last turn";
  // Work dropped by the last turn stays gone even once its deadline passes.
  mainQueue().advance(seconds(2));
  EXPECT_TRUE(ran.empty());
}

TEST_F(MainQueueTest, AfterTheLastTurnSyncRunsOnTheCallingThreadAndAsyncWorkIsDroppedAtOnce) {
  mainQueue().finish();

  std::atomic<bool> returned{false};
  std::thread::id ranOn, otherId;
  // The main thread only polls here and does not turn the queue, so sync returning proves it no
  // longer waits for the main thread. runUntil below only rescues a hung thread so join cannot
  // block forever.
  std::thread other([&] {
    otherId = std::this_thread::get_id();
    mainQueue().sync([&] { ranOn = std::this_thread::get_id(); });
    returned = true;
  });
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!returned && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(returned) << "sync waited for a main thread that no longer turns";
  if (!returned) mainQueue().runUntil([&] { return returned.load(); }, std::chrono::seconds(10));
  other.join();
  EXPECT_EQ(ranOn, otherId);

  Held dropped;
  // After finish, async releases its block on the posting thread straight away, before that thread
  // exits, rather than on the main thread.
  std::thread([&, held = std::move(dropped.value)]() mutable {
    mainQueue().async([&, held = std::move(held)] { ran.push_back("dropped"); });
  }).join();
  EXPECT_TRUE(dropped.releasedOn->has_value()) << "the block is released at once, not kept until exit";
  EXPECT_NE(*dropped.releasedOn, std::this_thread::get_id());
  mainQueue().advance(seconds(1));
  EXPECT_TRUE(ran.empty());
}

// Going back 5 s and then forward 8.5 s leaves the manual wall clock 3.5 s ahead of start.
// setWallClock(nullptr) brings back real time, checked to within 5 s.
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
