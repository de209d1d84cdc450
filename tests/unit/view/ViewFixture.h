/*
 * Builds each test's world. SetUp installs the manual monotonic clock on the main queue, a manual
 * wall clock and the recording backend before the view is created, then routes every onError
 * payload into errors. TearDown undoes this in reverse, and restart runs TearDown and SetUp with a
 * fresh recorder so a table row starts from a clean slate. The helpers read the recorder's log:
 * takeOps drains it, while countOf and allOnMainThread only inspect it. observersBefore holds the
 * notification center's count taken before the view registers, so tests can count the view's own
 * observers.
 */
#pragma once
// A player view on the manual clock, with the recording player backend and a settable wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RuveDirEvavod/RuveDirEvavodView.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/modules/ModuleContext.h"
#include "platform/uikit/Application.h"
#include "platform/vlc/RecordingBackend.h"

namespace ruvedirevavod::testing {

using platform::dispatch::mainQueue;
using platform::dispatch::seconds;
using Ops = std::vector<std::string>;

// The smallest step of the manual clock. Tests advance to one tick before a timer's instant and
// then by this tick to pin the timer exactly.
inline constexpr auto oneTick = std::chrono::nanoseconds(1);
inline const char* const streamAddress = "rtsp://127.0.0.1:8554/cam";

class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue is reset before the view exists, so all work the view schedules runs on this
    // manual clock.
    mainQueue().reset(clock);
    platform::dispatch::setWallClock(wall);
    platform::vlc::setBackend(recorder);
    // Taken before create, because the view registers its observers while it is being created.
    observersBefore = platform::foundation::NotificationCenter::defaultCenter().observerCount();
    view = RuveDirEvavodView::create(context);
    view->onError->setListener([this](const platform::modules::EventPayload& p) { errors.push_back(p); });
  }
  void TearDown() override {
    view.reset();
    mainQueue().reset();  // drops pending work, and what it holds, on this thread
    platform::vlc::resetBackend();
    platform::dispatch::setWallClock(nullptr);
  }

  // A fresh view, backend and queue, for one row of a table.
  void restart() {
    // The new recorder and the cleared errors come between TearDown and SetUp, so the next row's
    // names start again at player1 and media1.
    TearDown();
    recorder = std::make_shared<platform::vlc::RecordingBackend>();
    errors.clear();
    SetUp();
  }

  static platform::foundation::URL url(const std::string& text = streamAddress) {
    // The parsed result is dereferenced without a check, so text must be a parseable address.
    return *platform::foundation::URL::fromString(text);
  }
  // What updateURL does with a valid address.
  void loadAddress(const std::string& text = streamAddress, bool play = true) {
    view->currentURL = url(text);
    // The stored URL is passed in, so currentURL and the loaded address start out equal.
    view->loadMedia(*view->currentURL, play);
  }
  // The log since the last call.
  Ops takeOps() {
    // The log is read and then cleared, so each call returns only what was logged since the
    // previous call.
    Ops ops = recorder->texts();
    recorder->clearLog();
    return ops;
  }
  std::size_t countOf(const std::string& op) const {
    // The log is not cleared here, so the count covers everything since the last takeOps.
    const Ops ops = recorder->texts();
    return static_cast<std::size_t>(std::count(ops.begin(), ops.end(), op));
  }
  bool allOnMainThread() const {
    const auto entries = recorder->entries();
    return std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.onMainThread; });
  }
  void post(const char* name) { platform::foundation::NotificationCenter::defaultCenter().post(name); }

  std::shared_ptr<platform::dispatch::ManualMonotonicClock> clock =
      std::make_shared<platform::dispatch::ManualMonotonicClock>();
  std::shared_ptr<platform::dispatch::ManualWallClock> wall =
      std::make_shared<platform::dispatch::ManualWallClock>();
  std::shared_ptr<platform::vlc::RecordingBackend> recorder =
      std::make_shared<platform::vlc::RecordingBackend>();
  std::shared_ptr<platform::modules::ModuleContext> context =
      std::make_shared<platform::modules::ModuleContext>();
  std::size_t observersBefore = 0;
  std::shared_ptr<RuveDirEvavodView> view;
  std::vector<platform::modules::EventPayload> errors;
};

}  // namespace ruvedirevavod::testing
