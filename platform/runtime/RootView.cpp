/*
 * A root view keeps its module name, properties and launch options, and owns the script host that
 * places views in it.
 */
#include "platform/runtime/RootView.h"

namespace platform::runtime {

RootView::RootView(const uikit::Rect& frame, std::string moduleName, nlohmann::json initialProperties,
                   std::optional<uikit::LaunchOptions> launchOptions)
    : View(frame),
      moduleName_(std::move(moduleName)),
      initialProperties_(std::move(initialProperties)),
      launchOptions_(std::move(launchOptions)) {
  setBackgroundColor(uikit::Color::white());
}

// Resetting here frees the host, and with it its placed views, before the View base is destroyed.
RootView::~RootView() { scriptHost_.reset(); }

void RootView::runScript(const std::optional<foundation::URL>& bundleURL) {
  scriptHost_ = std::make_unique<ScriptHost>();
  scriptHost_->run(bundleURL, moduleName_, *this);
}

}  // namespace platform::runtime
