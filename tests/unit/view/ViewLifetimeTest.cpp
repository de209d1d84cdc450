// The player view's construction, layout, dispatcher fields, time-changed answer and teardown.
#include <atomic>
#include <thread>

#include "tests/unit/view/ViewFixture.h"

namespace ruvedirevavod::testing {
namespace {

using platform::uikit::Color;
using platform::uikit::ContentMode;
using platform::uikit::makeRect;

using ViewLifetimeTest = ViewFixture;

// A new view holds one black, clipping video subview in contain mode, registers three lifecycle
// observers, starts with the play intent on and attempt 0, and touches no player.
TEST_F(ViewLifetimeTest, NewViewHasItsInitialStateAndNoPlayer) {
  EXPECT_EQ(view->appContext(), context);
  EXPECT_EQ(view->backgroundColor(), Color::black());
  EXPECT_TRUE(view->clipsToBounds());
  EXPECT_EQ(view->frame(), makeRect(0, 0, 0, 0));

  const auto& video = view->videoView;
  ASSERT_TRUE(video);
  EXPECT_EQ(video->backgroundColor(), Color::black());
  EXPECT_TRUE(video->clipsToBounds());
  EXPECT_EQ(video->contentMode(), ContentMode::ScaleAspectFit);
  EXPECT_EQ(video->autoresizingMask(), 18u);
  EXPECT_EQ(video->frame(), makeRect(0, 0, 0, 0));
  EXPECT_EQ(video->layerClass(), platform::quartz::LayerClass::CAEAGLLayer);
  ASSERT_EQ(view->subviews().size(), 1u);
  EXPECT_EQ(view->subviews()[0], video);

  EXPECT_FALSE(view->mediaPlayer);
  EXPECT_FALSE(view->currentURL);
  EXPECT_EQ(view->initOptions, RuveDirEvavodView::defaultInitOptions);
  EXPECT_EQ(view->mediaOptions, RuveDirEvavodView::defaultMediaOptions);
  EXPECT_TRUE(view->shouldPlayWhenReady);
  EXPECT_FALSE(view->desiredAspectRatio);
  EXPECT_EQ(view->desiredResizeMode, ResizeMode::contain);
  EXPECT_FALSE(view->isDestroyed);
  EXPECT_EQ(view->lifecycleObservers.size(), 3u);
  EXPECT_FALSE(view->wasPlayingBeforeBackground);
  EXPECT_FALSE(view->lastBackgroundDate);
  EXPECT_FALSE(view->resumeVerificationWorkItem);
  EXPECT_EQ(view->resumeAttemptID, 0u);

  EXPECT_EQ(platform::foundation::NotificationCenter::defaultCenter().observerCount(), observersBefore + 3);
  // A use count of 1 shows that the observer blocks and the other setup hold no strong reference
  // to the view.
  EXPECT_EQ(view.use_count(), 1) << "nothing but its owner may hold a new view";
  EXPECT_TRUE(recorder->texts().empty());
}

// Installing again keeps the same three tokens and registers nothing more. Removing empties the
// list and changes nothing when repeated.
TEST_F(ViewLifetimeTest, InstallingObserversTwiceRegistersNothingMore) {
  const auto tokens = view->lifecycleObservers;
  view->installLifecycleObservers();
  EXPECT_EQ(view->lifecycleObservers, tokens);
  view->removeLifecycleObservers();
  view->removeLifecycleObservers();
  EXPECT_TRUE(view->lifecycleObservers.empty());
  EXPECT_EQ(platform::foundation::NotificationCenter::defaultCenter().observerCount(), observersBefore);
}

// After layout the drawable fills the view's bounds from the origin. It follows frame changes at
// once, before any layout pass.
TEST_F(ViewLifetimeTest, DrawableCoversTheViewAfterLayoutAndFollowsItsSizeBetweenPasses) {
  view->setFrame(makeRect(10, 20, 320, 180));
  view->layoutIfNeeded();
  EXPECT_EQ(view->videoView->frame(), makeRect(0, 0, 320, 180));

  view->setFrame(makeRect(10, 20, 640, 360));
  EXPECT_EQ(view->videoView->frame(), makeRect(0, 0, 640, 360)) << "before the next layout pass";
  view->setBounds(makeRect(0, 0, 100, 50));
  view->layoutIfNeeded();
  EXPECT_EQ(view->videoView->frame(), view->bounds());
}

// There are three dispatchers, in the order onLoad, onPlaying, onError, none with a custom name. A
// load that keeps reloading for 5 s sends neither onLoad nor onPlaying.
TEST_F(ViewLifetimeTest, DispatcherFieldsCarryTheEventNamesAndOnlyErrorIsEverSent) {
  const auto fields = view->dispatcherFields();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name, "onLoad");
  EXPECT_EQ(fields[0].dispatcher, view->onLoad);
  EXPECT_EQ(fields[1].name, "onPlaying");
  EXPECT_EQ(fields[1].dispatcher, view->onPlaying);
  EXPECT_EQ(fields[2].name, "onError");
  EXPECT_EQ(fields[2].dispatcher, view->onError);
  for (const auto& f : fields) EXPECT_FALSE(f.dispatcher->customEventName());
  EXPECT_NE(view->onLoad, view->onPlaying);

  int others = 0;
  view->onLoad->setListener([&](const auto&) { ++others; });
  view->onPlaying->setListener([&](const auto&) { ++others; });
  recorder->setHasVideoOut(false);
  loadAddress();
  mainQueue().advance(seconds(5.0));
  EXPECT_EQ(others, 0);
}

// The view is the player's delegate. A time-changed event reaches it without changing the attempt,
// the intent or the check, and without queuing any work.
TEST_F(ViewLifetimeTest, TimeChangedReachesTheViewAndChangesNothing) {
  loadAddress(streamAddress, false);
  mainQueue().drain();
  const auto attempt = view->resumeAttemptID;
  takeOps();
  EXPECT_EQ(recorder->delegateOf(1), view);
  EXPECT_TRUE(recorder->emitTimeChanged(1));
  mainQueue().drain();
  EXPECT_EQ(view->resumeAttemptID, attempt);
  EXPECT_TRUE(view->shouldPlayWhenReady);
  EXPECT_FALSE(view->resumeVerificationWorkItem);
  EXPECT_EQ(takeOps(), Ops{});
  EXPECT_EQ(mainQueue().pendingCount(), 0u);
}

// Without a player, deallocation removes the three observers and logs nothing.
TEST_F(ViewLifetimeTest, DeallocationWithoutPlayerSendsNoPlayerOperation) {
  std::weak_ptr<RuveDirEvavodView> weak = view;
  view.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(platform::foundation::NotificationCenter::defaultCenter().observerCount(), observersBefore);
  EXPECT_TRUE(recorder->texts().empty());
}

// On the main thread, deallocation releases the player inline in this order: detach the drawable,
// stop, clear the delegate, release. The armed check is cancelled and never runs.
TEST_F(ViewLifetimeTest, DeallocationOnTheMainThreadReleasesThePlayerInOrderAndCancelsTheCheck) {
  loadAddress();
  mainQueue().advance(seconds(0.1));  // play; the check is armed
  ASSERT_TRUE(view->resumeVerificationWorkItem);
  const auto check = view->resumeVerificationWorkItem;
  recorder->setHasVideoOut(false);
  takeOps();

  view.reset();
  EXPECT_EQ(takeOps(), (Ops{"player1 drawable cleared", "player1 stop", "player1 delegate cleared",
                            "player1 released"}));
  EXPECT_TRUE(check->isCancelled());
  EXPECT_EQ(platform::foundation::NotificationCenter::defaultCenter().observerCount(), observersBefore);
  mainQueue().advance(seconds(2.0));
  EXPECT_EQ(takeOps(), Ops{}) << "the cancelled check never runs";
  EXPECT_TRUE(allOnMainThread());
}

// On another thread, the destructor queues the release on the main queue and blocks until it has
// run, so all four operations are logged on the main thread before it returns.
TEST_F(ViewLifetimeTest, DeallocationOnAnotherThreadWaitsForTheMainThreadToReleaseThePlayer) {
  loadAddress();
  mainQueue().advance(seconds(0.1));
  takeOps();

  const std::size_t pendingBefore = mainQueue().pendingCount();
  std::atomic<bool> deallocated{false};
  Ops opsWhenDeallocated;
  // The view is moved into the lambda so its last reference dies on the worker thread.
  std::thread releaser([&, last = std::move(view)]() mutable {
    last.reset();  // the last reference: the destructor runs here
    opsWhenDeallocated = recorder->texts();
    deallocated = true;
  });
  // The destructor hands the player to the main queue and waits there.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (mainQueue().pendingCount() == pendingBefore && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  EXPECT_FALSE(deallocated.load());
  EXPECT_EQ(recorder->texts(), Ops{});

  // Running the main queue here lets the blocked destructor finish, and the flag shows that it
  // returned.
  EXPECT_TRUE(mainQueue().runUntil([&] { return deallocated.load(); }, std::chrono::seconds(10)));
  releaser.join();
  const Ops expected{"player1 drawable cleared", "player1 stop", "player1 delegate cleared",
                     "player1 released"};
  EXPECT_EQ(opsWhenDeallocated, expected) << "all four ran before the destructor went on";
  EXPECT_TRUE(allOnMainThread());
}

}  // namespace
}  // namespace ruvedirevavod::testing
