#pragma once
// What reaches the script. No JavaScript engine runs here, so every event delivered to the
// script is written as one JSON line on standard output (or to a sink that tests install).
#include <functional>

#include <nlohmann/json.hpp>

namespace platform::runtime {

// Delivers an event to the script; any thread.
void deliverToScript(const nlohmann::json& event);

using ScriptEventSink = std::function<void(const nlohmann::json&)>;
// Installs a sink in place of standard output; nullptr restores it.
void setScriptEventSink(ScriptEventSink sink);

}  // namespace platform::runtime
