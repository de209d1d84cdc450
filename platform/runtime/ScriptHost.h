#pragma once
// Runs a script bundle. No JavaScript engine runs here: the bundle is read as a declarative scene,
// a JSON document that lists, per root component, the native views the component places:
//
//   {"components": {"main": [
//     {"module": "RuveDirEvavod", "frame": [0, 0, 390, 220], "backgroundColor": "#000000",
//      "props": {"url": "rtsp://127.0.0.1:8554/clip", "paused": false}}]}}
//
// A view without a frame fills the root view and follows its size. Every event that the placed
// views send reaches the script, that is, standard output (ScriptConsole). Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/modules/ScriptBridge.h"
#include "platform/uikit/View.h"

namespace platform::runtime {

class ScriptHost {
 public:
  // Creates the module context and sets up the native modules that the module provider lists.
  ScriptHost();
  // Lets go of every placed view.
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Loads the bundle and places the views of `componentName` in `rootView`. A missing or
  // unreadable bundle writes one error line and places nothing; answers whether it ran.
  bool run(const std::optional<foundation::URL>& bundleURL, const std::string& componentName, uikit::View& rootView);

  modules::ScriptBridge& bridge() { return bridge_; }
  const std::vector<modules::ViewTag>& placedViews() const { return placed_; }

 private:
  void place(const nlohmann::json& description, uikit::View& rootView);

  modules::ScriptBridge bridge_;
  std::vector<modules::ViewTag> placed_;
};

// Writes one error line of the runtime host to standard error.
void reportScriptError(const std::string& message);

}  // namespace platform::runtime
