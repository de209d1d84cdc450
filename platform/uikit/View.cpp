/*
 * Keeps a tree of views, owning links downward and plain pointers upward. When a view's size
 * changes, it resizes its subviews by their autoresizing masks. A size change from setFrame or
 * setBounds marks the view for layout. layoutIfNeeded then runs layoutSubviews from the top down,
 * clearing each mark first.
 */
#include "platform/uikit/View.h"

#include <algorithm>

namespace platform::uikit {

View::View() = default;
View::View(const Rect& frame) : frame_(frame) {}
View::~View() {
  // Subviews may be held elsewhere too; clearing their back links keeps them from pointing at this
  // view once it is freed.
  for (const auto& sub : subviews_) sub->superview_ = nullptr;
}

void View::setFrame(const Rect& frame) {
  const Size oldSize = frame_.size;
  frame_ = frame;
  // Moving alone neither resizes subviews nor asks for layout.
  if (oldSize != frame.size) {
    resizeSubviews(oldSize);
    setNeedsLayout();
  }
}

void View::setBounds(const Rect& bounds) {
  const Size oldSize = frame_.size;
  boundsOrigin_ = bounds.origin;
  // The frame keeps its centre: shrinking the width from 100 to 60 moves origin.x right by 20.
  frame_.origin.x += (oldSize.width - bounds.size.width) / 2;
  frame_.origin.y += (oldSize.height - bounds.size.height) / 2;
  frame_.size = bounds.size;
  if (oldSize != bounds.size) {
    resizeSubviews(oldSize);
    setNeedsLayout();
  }
}

namespace {
// Shares a change of the superview's extent among the flexible parts of one axis.
void autoresizeAxis(double delta, bool flexLead, bool flexSize, bool flexTrail, double& origin,
                    double& size) {
  // The change is split evenly over the flexible parts; a flexible trailing margin takes its share
  // by being left alone. With delta 30 and all three flexible, origin and size each grow by 10,
  // and the trailing margin ends up 10 larger.
  const int parts = int(flexLead) + int(flexSize) + int(flexTrail);
  if (parts == 0 || delta == 0) return;
  const double share = delta / parts;
  if (flexLead) origin += share;
  // Clamped so a shrinking superview never gives a negative size.
  if (flexSize) size = std::max(0.0, size + share);
}
}  // namespace

void View::resizeSubviews(const Size& oldSize) {
  const double dw = frame_.size.width - oldSize.width;
  const double dh = frame_.size.height - oldSize.height;
  for (const auto& sub : subviews_) {
    const auto m = sub->autoresizingMask();
    if (m == autoresizing::None) continue;
    Rect f = sub->frame();
    autoresizeAxis(dw, m & autoresizing::FlexibleLeftMargin, m & autoresizing::FlexibleWidth,
                   m & autoresizing::FlexibleRightMargin, f.origin.x, f.size.width);
    autoresizeAxis(dh, m & autoresizing::FlexibleTopMargin, m & autoresizing::FlexibleHeight,
                   m & autoresizing::FlexibleBottomMargin, f.origin.y, f.size.height);
    // setFrame cascades: a subview whose size changed resizes its own subviews in turn.
    sub->setFrame(f);
  }
}

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view || view.get() == this) return;
  // Detaching first keeps a view in one subview list only; adding it again to the same parent
  // moves it to the end.
  view->removeFromSuperview();
  subviews_.push_back(view);
  view->superview_ = this;
  setNeedsLayout();
}

void View::removeFromSuperview() {
  View* parent = superview_;
  // Cleared before the erase, which may drop the last reference to this view; nothing of it is
  // touched after that.
  superview_ = nullptr;
  if (!parent) return;
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                [this](const auto& v) { return v.get() == this; }),
                 siblings.end());
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before layoutSubviews, so a layoutSubviews that marks the view again leaves it
    // marked for the next pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Copy: layout may change the subview list.
  const auto subs = subviews_;
  for (const auto& sub : subs) sub->layoutIfNeeded();
}

}  // namespace platform::uikit
