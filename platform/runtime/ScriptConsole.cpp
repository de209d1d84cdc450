#include "platform/runtime/ScriptConsole.h"

#include <cstdio>
#include <mutex>

namespace platform::runtime {

namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
ScriptEventSink& sink() {
  static ScriptEventSink s;
  return s;
}
}  // namespace

void deliverToScript(const nlohmann::json& event) {
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    sink()(event);
    return;
  }
  // One line per event, flushed, so a reader of a pipe sees it at once.
  const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void setScriptEventSink(ScriptEventSink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace platform::runtime
