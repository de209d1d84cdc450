/*
 * Supplies small modules and views that unit tests use to drive the module framework.
 * RecordingModule defines a RecordingView whose property setters append "name=value" entries to
 * the view's calls, plus async functions that log to a shared static vector, throw a coded error,
 * or look a view up by tag. OtherModule registers FactoryView, which is built through its static
 * create, and async functions that append to the same log under the same static mutex. Its "wait"
 * blocks on a Gate that the test installs, so the test decides when a queued call finishes. Tests
 * lock RecordingModule::mutex() before reading log() or replacing gate().
 */
#pragma once
// Small modules and views that exercise the framework the way a real module does.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/modules/Module.h"
#include "platform/modules/ModuleContext.h"
#include "platform/modules/NativeView.h"
#include "platform/modules/ViewNotFoundError.h"

namespace modulestest {

using platform::modules::ModuleContext;
using platform::modules::ModuleDefinition;
using platform::modules::NativeView;
using platform::modules::ViewDefinition;

// Records each setter call as "name=value" ("name=absent" for none).
class RecordingView : public NativeView {
 public:
  // Notes whether construction ran on the main thread, so a test can check which thread the
  // framework builds views on.
  explicit RecordingView(const std::shared_ptr<ModuleContext>& context)
      : NativeView(context), constructedOnMainThread(platform::dispatch::isMainThread()) {}

  // Lists all three dispatcher fields for the framework. The view definition's event list names
  // onChange, onSelect and onRenamed, so one listed name has no field behind it.
  std::vector<DispatcherField> dispatcherFields() const override {
    return {NATIVE_VIEW_DISPATCHER_FIELD(onChange), NATIVE_VIEW_DISPATCHER_FIELD(misnamed),
            NATIVE_VIEW_DISPATCHER_FIELD(renamed)};
  }

  const std::shared_ptr<platform::modules::EventDispatcher> onChange =
      std::make_shared<platform::modules::EventDispatcher>();
  // Declared as "onSelect", but the field bears another name: never connected.
  const std::shared_ptr<platform::modules::EventDispatcher> misnamed =
      std::make_shared<platform::modules::EventDispatcher>();
  // A custom event name wins over the field's name.
  const std::shared_ptr<platform::modules::EventDispatcher> renamed =
      std::make_shared<platform::modules::EventDispatcher>("onRenamed");

  // Filled by the setters in the order the framework calls them, so a test can compare the apply
  // order with the declaration order.
  std::vector<std::string> calls;
  bool constructedOnMainThread = false;
};

// A view type with its own construction, as the player view has.
class FactoryView : public NativeView {
  // Only FactoryView's own members can make a Token. The constructor must be public for
  // make_shared, yet outside code still cannot call it without going through create.
  struct Token {};

 public:
  // The flag is set only here, after construction, so a view built any other way keeps false.
  // Tests read it to see that the framework used create.
  static std::shared_ptr<FactoryView> create(const std::shared_ptr<ModuleContext>& context) {
    auto view = std::make_shared<FactoryView>(Token{}, context);
    view->createdThroughFactory = true;
    return view;
  }
  FactoryView(Token, const std::shared_ptr<ModuleContext>& context) : NativeView(context) {}
  bool createdThroughFactory = false;
};

// Gives the string itself, or "absent" when there is no value.
inline std::string show(const std::optional<std::string>& v) { return v ? *v : "absent"; }
// Joins the items with commas inside brackets: {"a","b"} gives "[a,b]", an empty vector gives
// "[]", and no value gives "absent".
inline std::string show(const std::optional<std::vector<std::string>>& v) {
  if (!v) return "absent";
  std::string out = "[";
  for (const auto& s : *v) out += (out.size() > 1 ? "," : "") + s;
  return out + "]";
}

// Declares its properties in an order that is not the name order.
class RecordingModule : public platform::modules::Module {
 public:
  using Module::Module;

  // The properties are declared as title, enabled, tags, count, which is not alphabetical. Tests
  // can therefore tell declaration order from name order in the recorded calls.
  ModuleDefinition definition() override {
    // Shared by every setter below, so each entry lands in the same view's calls in call order.
    auto record = [](const std::shared_ptr<RecordingView>& view, std::string entry) {
      view->calls.push_back(std::move(entry));
    };
    return ModuleDefinition()
        .name("Recording")
        .view(ViewDefinition::of<RecordingView>()
                  .prop("title", [record](const std::shared_ptr<RecordingView>& view,
                                          std::optional<std::string> v) { record(view, "title=" + show(v)); })
                  .prop("enabled", [record](const std::shared_ptr<RecordingView>& view,
                                            bool v) { record(view, std::string("enabled=") + (v ? "true" : "false")); })
                  .prop("tags", [record](const std::shared_ptr<RecordingView>& view,
                                         std::optional<std::vector<std::string>> v) { record(view, "tags=" + show(v)); })
                  .prop("count", [record](const std::shared_ptr<RecordingView>& view,
                                          std::optional<std::int64_t> v) {
                    // An int64 of 5 records "count=5"; no value records "count=absent".
                    record(view, "count=" + (v ? std::to_string(*v) : std::string("absent")));
                  })
                  .events({"onChange", "onSelect", "onRenamed"}))
        .asyncFunction("echo", [](std::int64_t value, std::string text) {
          // log() is a process-wide static that OtherModule also writes to, so every append takes
          // the same mutex.
          std::lock_guard lock(mutex());
          log().push_back("echo " + std::to_string(value) + " " + text);
        })
        .asyncFunction("fail", [] {
          // Throws with code "ERR_TEST", so a test can see how the framework reports an error
          // raised inside an async function.
          throw platform::modules::CodedError("ERR_TEST", "failed on purpose");
        })
        .asyncFunction("find", [self = shared_from_this()](std::int64_t tag) {
          auto context = self->appContext();
          // A missing app context and an unknown tag both end in the same ViewNotFoundError for
          // RecordingView.
          if (!context || !context->findView<RecordingView>(tag))
            throw platform::modules::ViewNotFoundError::of<RecordingView>(tag);
        });
  }

  // Function-local statics are built on first call and shared by every module instance and by
  // OtherModule.
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
  }
};

// A gate that async-function bodies can wait on, so tests decide when the serial queue moves on.
class Gate {
 public:
  // The flag is set under the lock before notify, so a waiter that checks it cannot miss the
  // opening. The gate never closes again.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  // The predicate guards against spurious wakeups and returns at once if the gate is already open.
  void wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

class OtherModule : public platform::modules::Module {
 public:
  using Module::Module;

  ModuleDefinition definition() override {
    return ModuleDefinition()
        .view(ViewDefinition::of<FactoryView>())
        .asyncFunction("wait", [](std::int64_t index) {
          // Copies the gate pointer under the log mutex, then waits outside the lock. Holding the
          // mutex while waiting would block note, which needs that same mutex. The copy also keeps
          // this Gate alive if the test replaces gate().
          std::shared_ptr<Gate> g;
          {
            std::lock_guard lock(RecordingModule::mutex());
            g = gate();
          }
          g->wait();
          // Logged only after the gate opens, so the log order shows when each queued call
          // actually finished.
          note("wait " + std::to_string(index));
        })
        .asyncFunction("note", [](std::string text) { note(text); });
  }

  // The gate that "wait" holds the serial queue on; set by the test (under the log mutex).
  static std::shared_ptr<Gate>& gate() {
    static std::shared_ptr<Gate> current;
    return current;
  }
  // Every entry goes into RecordingModule's log under its mutex, so both modules' calls appear in
  // one ordered list.
  static void note(const std::string& text) {
    std::lock_guard lock(RecordingModule::mutex());
    RecordingModule::log().push_back(text);
  }
};

}  // namespace modulestest
