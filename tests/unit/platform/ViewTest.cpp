// Views: autoresizing when the superview's size changes, the layout pass, the layer class.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/uikit/View.h"

using namespace platform::uikit;

namespace {

// Counts layoutSubviews calls instead of laying anything out, so a test can see how many layout
// passes reached each view.
struct LayoutCounter : View {
  using View::View;
  int passes = 0;
  void layoutSubviews() override { ++passes; }
};

// The superview grows by 200 in width and 100 in height, and a child at (10,5) sized 40x20 takes
// those amounts only on its flexible parts. For example, FlexibleWidth with FlexibleHeight gives
// 40+200 by 20+100, which is 240x120, and the margins give an origin of (210,105).
TEST(ViewTest, AutoresizingFollowsTheSuperviewsSizeOnlyOnFlexibleParts) {
  struct Case {
    AutoresizingMask mask;
    Rect expected;  // after the superview goes from 100x50 to 300x150
  };
  // With FlexibleLeftMargin and FlexibleWidth together, the 200 of extra width is shared between
  // the two parts, 100 each: x goes from 10 to 110 and the width from 40 to 140.
  const Case cases[] = {
      {autoresizing::None, makeRect(10, 5, 40, 20)},
      {autoresizing::FlexibleWidth | autoresizing::FlexibleHeight, makeRect(10, 5, 240, 120)},
      {autoresizing::FlexibleWidth, makeRect(10, 5, 240, 20)},
      {autoresizing::FlexibleLeftMargin | autoresizing::FlexibleTopMargin, makeRect(210, 105, 40, 20)},
      {autoresizing::FlexibleLeftMargin | autoresizing::FlexibleWidth, makeRect(110, 5, 140, 20)},
  };
  for (const auto& c : cases) {
    auto parent = std::make_shared<View>(makeRect(0, 0, 100, 50));
    auto child = std::make_shared<View>(makeRect(10, 5, 40, 20));
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // The resize comes after the mask is set and the child is added, because autoresizing is
    // applied when the superview's frame changes.
    parent->setFrame(makeRect(0, 0, 300, 150));
    EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
  }
}

TEST(ViewTest, BoundsFollowFrameSizeAndNestedAutoresizingCascades) {
  auto parent = std::make_shared<View>(makeRect(0, 0, 0, 0));
  auto child = std::make_shared<View>();
  auto grandchild = std::make_shared<View>();
  for (const auto& v : {child, grandchild})
    v->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
  parent->addSubview(child);
  child->addSubview(grandchild);
  // The parent starts at 0x0 and the children start with empty frames, so each flexible level
  // grows by exactly 320x180. The frame origin (7,9) leaves the bounds origin at zero.
  parent->setFrame(makeRect(7, 9, 320, 180));
  EXPECT_EQ(parent->bounds(), makeRect(0, 0, 320, 180));
  EXPECT_EQ(child->frame(), makeRect(0, 0, 320, 180));
  EXPECT_EQ(grandchild->frame(), makeRect(0, 0, 320, 180));
}

TEST(ViewTest, LayoutPassRunsOnViewsThatNeedItThenOnTheirSubviews) {
  auto parent = std::make_shared<LayoutCounter>(makeRect(0, 0, 100, 100));
  auto child = std::make_shared<LayoutCounter>();
  parent->addSubview(child);
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->passes, 1);
  EXPECT_EQ(child->passes, 1);
  EXPECT_FALSE(parent->needsLayout());

  parent->layoutIfNeeded();
  EXPECT_EQ(parent->passes, 1) << "no second pass without a change";

  parent->setFrame(makeRect(0, 0, 200, 100));
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->passes, 2);
  // The child has no autoresizing mask, so widening the parent changes neither its frame nor its
  // need for layout.
  EXPECT_EQ(child->passes, 1) << "a child whose size did not change needs no layout";
}

TEST(ViewTest, SubviewsAndPlainDefaults) {
  auto parent = std::make_shared<View>();
  auto child = std::make_shared<View>();
  EXPECT_EQ(parent->frame(), Rect{});
  EXPECT_EQ(parent->layerClass(), platform::quartz::LayerClass::CALayer);
  parent->addSubview(child);
  ASSERT_EQ(parent->subviews().size(), 1u);
  EXPECT_EQ(child->superview(), parent.get());
  child->removeFromSuperview();
  EXPECT_TRUE(parent->subviews().empty());
  EXPECT_EQ(child->superview(), nullptr);
}

}  // namespace
