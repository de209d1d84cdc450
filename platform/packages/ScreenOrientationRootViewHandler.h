#pragma once
#include "platform/modules/RootViewHandler.h"

namespace platform::packages {

// The screen-orientation package's root-view handler: it supplies the root view controller and
// no bundle location.
class ScreenOrientationRootViewHandler final : public modules::RootViewHandler {
 public:
  static constexpr const char* packageName = "expo-screen-orientation";

  std::shared_ptr<uikit::ViewController> createRootViewController() override {
    return std::make_shared<uikit::ViewController>();
  }
};

}  // namespace platform::packages
