#pragma once
#include "platform/quartz/LayerClass.h"
#include "platform/uikit/View.h"

namespace ruvedirevavod {

// The view the player draws into; backed by an OpenGL ES layer.
class VLCPlayerDrawableView final : public platform::uikit::View {
 public:
  using View::View;
  static platform::quartz::LayerClass layerClassOfType() { return platform::quartz::LayerClass::CAEAGLLayer; }
  platform::quartz::LayerClass layerClass() const override { return layerClassOfType(); }
};

}  // namespace ruvedirevavod
