#pragma once
// The framework's log. Lines go to standard error unless a sink is installed (tests).
#include <functional>
#include <string>

namespace platform::modules {

enum class LogLevel { Info, Warning, Error };

void log(LogLevel level, const std::string& message);

using LogSink = std::function<void(LogLevel, const std::string&)>;
// Installs a sink in place of standard error; nullptr restores it.
void setLogSink(LogSink sink);

}  // namespace platform::modules
