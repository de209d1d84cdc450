#pragma once
#include <string_view>

namespace platform::quartz {

// The class of a view's backing layer.
enum class LayerClass { CALayer, CAEAGLLayer };

constexpr std::string_view layerClassName(LayerClass c) {
  return c == LayerClass::CAEAGLLayer ? "CAEAGLLayer" : "CALayer";
}

}  // namespace platform::quartz
