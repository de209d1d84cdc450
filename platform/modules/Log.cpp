/*
 * Sends each log line to the installed sink or, with none, to standard error, with one mutex
 * serialising the writes and any sink replacement.
 */
#include "platform/modules/Log.h"

#include <cstdio>
#include <mutex>

namespace platform::modules {

namespace {
// Built on first use, so logging works from static initialisers too.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
LogSink& sink() {
  static LogSink s;
  return s;
}
const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

void log(LogLevel level, const std::string& message) {
  std::lock_guard lock(sinkMutex());
  // The sink runs while the non-recursive mutex is held, so it must not call log or setLogSink.
  if (sink()) {
    sink()(level, message);
  } else {
    // stdio, not iostreams: this also runs while the executable is loading.
    std::fprintf(stderr, "[modules] %s: %s\n", levelName(level), message.c_str());
  }
}

void setLogSink(LogSink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

}  // namespace platform::modules
