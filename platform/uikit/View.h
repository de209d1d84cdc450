#pragma once
// A view: frame, bounds, subviews, background colour, clipping, content mode, autoresizing,
// the layout pass and the layer class. Main thread only, like UIKit's.
#include <memory>
#include <optional>
#include <vector>

#include "platform/quartz/Layer.h"
#include "platform/quartz/LayerClass.h"
#include "platform/uikit/Color.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/ViewTypes.h"

namespace platform::uikit {

class View : public std::enable_shared_from_this<View> {
 public:
  View();  // empty frame
  explicit View(const Rect& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect frame() const { return frame_; }
  void setFrame(const Rect& frame);
  Rect bounds() const { return Rect{boundsOrigin_, frame_.size}; }
  void setBounds(const Rect& bounds);

  void addSubview(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Not owning: a view's superview outlives it in the tree, and clears this link when it goes.
  View* superview() const { return superview_; }

  std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(AutoresizingMask mask) { autoresizingMask_ = mask; }

  // The layout pass: layoutSubviews runs on views marked as needing layout, then on their subviews.
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSubviews() {}

  virtual quartz::LayerClass layerClass() const { return quartz::LayerClass::CALayer; }
  // The backing layer; shared so that a renderer may keep drawing into it without the view.
  const std::shared_ptr<quartz::Layer>& layer() const { return layer_; }

 private:
  void resizeSubviews(const Size& oldSize);

  Rect frame_{};
  Point boundsOrigin_{};
  std::vector<std::shared_ptr<View>> subviews_;
  View* superview_ = nullptr;
  std::optional<Color> backgroundColor_;
  bool clipsToBounds_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  AutoresizingMask autoresizingMask_ = autoresizing::None;
  bool needsLayout_ = true;
  std::shared_ptr<quartz::Layer> layer_ = std::make_shared<quartz::Layer>();
};

}  // namespace platform::uikit
