#pragma once
// Renders a view tree into a picture, as the compositor would show it: background colours,
// clipping, and each layer's latest contents placed by its view's content mode.
#include "platform/quartz/Layer.h"
#include "platform/uikit/View.h"

namespace platform::uikit {

// A picture of `root`'s bounds (one pixel per point, rounded down), black where nothing is drawn.
quartz::Image renderView(const View& root);

// Where a picture of `content` size lands in `box` under a content mode.
Rect contentRect(ContentMode mode, const Size& content, const Rect& box);

}  // namespace platform::uikit
