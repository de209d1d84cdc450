#pragma once
// The root view of one running root component: the script's views are placed in it, and it
// keeps the script host running for as long as it exists. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/runtime/ScriptHost.h"
#include "platform/uikit/ApplicationTypes.h"
#include "platform/uikit/View.h"

namespace platform::runtime {

class RootView : public uikit::View {
 public:
  RootView(const uikit::Rect& frame, std::string moduleName, nlohmann::json initialProperties,
           std::optional<uikit::LaunchOptions> launchOptions);
  ~RootView() override;

  const std::string& moduleName() const { return moduleName_; }
  const nlohmann::json& initialProperties() const { return initialProperties_; }
  const std::optional<uikit::LaunchOptions>& launchOptions() const { return launchOptions_; }

  // Loads the bundle and runs the root component in this view.
  void runScript(const std::optional<foundation::URL>& bundleURL);
  const ScriptHost* scriptHost() const { return scriptHost_.get(); }

 private:
  std::string moduleName_;
  nlohmann::json initialProperties_;
  std::optional<uikit::LaunchOptions> launchOptions_;
  // Goes before the subviews, so that the framework lets go of the views first.
  std::unique_ptr<ScriptHost> scriptHost_;
};

}  // namespace platform::runtime
