#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "AppFixture.h"
#include "platform/uikit/PNGWriter.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

namespace quillora::testing {
namespace {

using namespace platform::uikit;
using platform::quartz::Image;

constexpr std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, black = 0;

std::uint32_t at(const Image& image, int x, int y) { return image.pixels[std::size_t(y) * image.width + x]; }

// A 4x2 picture: left half red, right half green.
void setTwoColourContents(View& view) {
  const std::uint32_t pixels[] = {red, red, green, green, red, red, green, green};
  view.layer()->setContents(4, 2, pixels, 4);
}

TEST(ViewRendererTest, ContentRectForEachContentMode) {
  const Rect box = makeRect(10, 20, 100, 50);
  const Size content{40, 40};
  struct Case {
    ContentMode mode;
    Rect expected;
  };
  const std::vector<Case> cases = {
      {ContentMode::ScaleToFill, box},
      {ContentMode::ScaleAspectFit, makeRect(35, 20, 50, 50)},
      {ContentMode::ScaleAspectFill, makeRect(10, -5, 100, 100)},
      {ContentMode::Center, makeRect(40, 25, 40, 40)},
      {ContentMode::Redraw, box},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    EXPECT_EQ(contentRect(c.mode, content, box), c.expected);
  }
}

TEST(ViewRendererTest, BackgroundsAreDrawnAndClippedToBoundsWhenAsked) {
  View root(makeRect(0, 0, 20, 10));
  root.setBackgroundColor(Color{0, 0, 1, 1});
  auto clipping = std::make_shared<View>(makeRect(0, 0, 10, 10));
  clipping->setClipsToBounds(true);
  auto inner = std::make_shared<View>(makeRect(5, 0, 10, 10));  // reaches past its parent
  inner->setBackgroundColor(Color{1, 0, 0, 1});
  clipping->addSubview(inner);
  root.addSubview(clipping);
  auto halfGreen = std::make_shared<View>(makeRect(15, 0, 5, 10));
  halfGreen->setBackgroundColor(Color{0, 1, 0, 0.5});
  root.addSubview(halfGreen);

  const Image image = renderView(root);
  ASSERT_EQ(image.width, 20);
  ASSERT_EQ(image.height, 10);
  EXPECT_EQ(at(image, 2, 5), blue);
  EXPECT_EQ(at(image, 7, 5), red);
  EXPECT_EQ(at(image, 12, 5), blue);  // clipped away
  EXPECT_EQ(at(image, 17, 5), 0x008080u);  // half green over blue
}

TEST(ViewRendererTest, LayerContentsArePlacedByContentMode) {
  struct Case {
    ContentMode mode;
    bool clips;
    // Expected colours along row 4 of a 16x8 picture, sampled at x = 0, 3, 7, 8, 12, 15.
    std::vector<std::uint32_t> row;
  };
  const std::vector<Case> cases = {
      // The 4x2 picture stretched over the 8x4 view at (4, 2).
      {ContentMode::ScaleToFill, false, {black, black, red, green, black, black}},
      // Fit: 8x4 exactly (same aspect).
      {ContentMode::ScaleAspectFit, false, {black, black, red, green, black, black}},
      // Centre: 4x2 in the middle of the view.
      {ContentMode::Center, false, {black, black, red, green, black, black}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    View root(makeRect(0, 0, 16, 8));
    auto view = std::make_shared<View>(makeRect(4, 2, 8, 4));
    view->setContentMode(c.mode);
    view->setClipsToBounds(c.clips);
    setTwoColourContents(*view);
    root.addSubview(view);
    const Image image = renderView(root);
    std::vector<std::uint32_t> row;
    for (int x : {0, 3, 7, 8, 12, 15}) row.push_back(at(image, x, 4));
    EXPECT_EQ(row, c.row);
  }
}

TEST(ViewRendererTest, AspectFillOverflowsUnlessTheViewClips) {
  for (const bool clips : {false, true}) {
    SCOPED_TRACE(clips);
    View root(makeRect(0, 0, 16, 16));
    // A square 8x8 view: the 4x2 picture fills it at 16x8, overflowing 4 points each side.
    auto view = std::make_shared<View>(makeRect(4, 4, 8, 8));
    view->setContentMode(ContentMode::ScaleAspectFill);
    view->setClipsToBounds(clips);
    setTwoColourContents(*view);
    root.addSubview(view);
    const Image image = renderView(root);
    EXPECT_EQ(at(image, 1, 8), clips ? black : red);
    EXPECT_EQ(at(image, 14, 8), clips ? black : green);
    EXPECT_EQ(at(image, 5, 8), red);
    EXPECT_EQ(at(image, 10, 8), green);
    EXPECT_EQ(at(image, 8, 1), black);  // fill never overflows along the fitting axis
  }
}

// A window redraws only the parts that changed: any part painted on its own, over whatever the
// canvas held, must come out as in the whole picture.
TEST(ViewRendererTest, PaintingPartsOfTheTreeGivesTheWholePicturesPixels) {
  View root(makeRect(0, 0, 23, 17));  // no background: black where no view draws
  auto clipping = std::make_shared<View>(makeRect(2.5, 1, 12, 9));
  clipping->setClipsToBounds(true);
  clipping->setContentMode(ContentMode::ScaleAspectFill);
  setTwoColourContents(*clipping);
  auto overlapping = std::make_shared<View>(makeRect(8, 5, 11, 10));  // partly outside its parent
  overlapping->setBackgroundColor(Color{1, 1, 0, 0.5});
  overlapping->setContentMode(ContentMode::Center);
  setTwoColourContents(*overlapping);
  clipping->addSubview(overlapping);
  root.addSubview(clipping);
  auto stretched = std::make_shared<View>(makeRect(13, 9, 9, 7));
  setTwoColourContents(*stretched);
  root.addSubview(stretched);
  const Image whole = renderView(root);

  const auto steps = paintSteps(root);
  constexpr std::size_t stride = 23 + 5;  // rows wider than the picture, as a window's may be
  std::vector<std::uint32_t> pixels(stride * 17, 0xABCDEF);
  const Canvas canvas{pixels.data(), 23, 17, stride};
  for (const PixelRect part : {PixelRect{0, 0, 7, 17}, PixelRect{7, 0, 23, 6}, PixelRect{7, 6, 16, 17},
                               PixelRect{16, 6, 30, 40}})
    EXPECT_TRUE(paint(steps, canvas, part));
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) ASSERT_EQ(pixels[std::size_t(y) * stride + x], at(whole, x, y)) << x << "," << y;
}

// A player may hand a picture of another size between layout and painting: the picture is left
// out, what lies under it is drawn in its place (nothing stale or unpainted remains), and paint
// says so, so that the window lays out again.
TEST(ViewRendererTest, APictureOfANewSizeAfterLayoutIsLeftOutAndReported) {
  View root(makeRect(0, 0, 12, 6));
  root.setBackgroundColor(Color{0, 0, 1, 1});
  auto framed = std::make_shared<View>(makeRect(2, 1, 8, 4));
  framed->setBackgroundColor(Color{0, 1, 0, 0.5});  // half green over blue, under the picture
  setTwoColourContents(*framed);
  root.addSubview(framed);
  auto covering = std::make_shared<View>(makeRect(8, 0, 4, 6));  // over part of the picture
  covering->setBackgroundColor(Color{1, 1, 1, 1});
  root.addSubview(covering);

  const auto steps = paintSteps(root);
  const std::uint32_t wide[] = {blue, blue, blue, blue, blue, blue, blue, blue};
  framed->layer()->setContents(8, 1, wide, 8);
  std::vector<std::uint32_t> pixels(12 * 6, 0xABCDEF);
  EXPECT_FALSE(paint(steps, Canvas{pixels.data(), 12, 6, 12}, {0, 0, 12, 6}));

  framed->layer()->clearContents();
  const Image under = renderView(root);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(pixels[std::size_t(y) * 12 + x], at(under, x, y)) << x << "," << y;
  EXPECT_EQ(at(under, 4, 2), 0x008080u);
  EXPECT_EQ(at(under, 9, 2), 0xFFFFFFu);
}

// A picture shown straight from its layer (its rows copied from the source point, as the X
// server does) gives the pixels that painting gives, and only an unscaled picture that nothing
// drawn later touches is shown that way.
TEST(ViewRendererTest, APictureShownStraightFromItsLayerGivesThePaintedPixels) {
  // A 6x4 picture of distinct pixels.
  std::vector<std::uint32_t> picture(24);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = 0x010203 * std::uint32_t(i + 1);
  struct Case {
    const char* name;
    Rect frame;
    ContentMode mode;
    bool clipped;                  // by a parent of 4x3 at (1, 1)
    std::optional<Rect> over;      // a later sibling's background
    std::optional<PixelPoint> source;
  };
  const std::vector<Case> cases = {
      {"unscaled", makeRect(3, 2, 6, 4), ContentMode::ScaleToFill, false, std::nullopt, PixelPoint{0, 0}},
      {"between pixels", makeRect(3.6, 2.3, 6, 4), ContentMode::ScaleToFill, false, std::nullopt, PixelPoint{0, 0}},
      {"centred in a larger view", makeRect(0, 0, 10, 9), ContentMode::Center, false, std::nullopt, PixelPoint{0, 0}},
      {"clipped by its parent", makeRect(-2, -1, 6, 4), ContentMode::ScaleToFill, true, std::nullopt, PixelPoint{2, 1}},
      {"beside a later view", makeRect(3, 2, 6, 4), ContentMode::ScaleToFill, false, makeRect(9, 0, 2, 9), PixelPoint{0, 0}},
      {"under a later view", makeRect(3, 2, 6, 4), ContentMode::ScaleToFill, false, makeRect(8, 0, 2, 9), std::nullopt},
      {"stretched", makeRect(3, 2, 7, 4), ContentMode::ScaleToFill, false, std::nullopt, std::nullopt},
      {"shrunk to fit", makeRect(3, 2, 6, 2), ContentMode::ScaleAspectFit, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View root(makeRect(0, 0, 12, 9));
    root.setBackgroundColor(Color{0, 0, 1, 1});
    auto parent = std::make_shared<View>(c.clipped ? makeRect(1, 1, 4, 3) : makeRect(0, 0, 12, 9));
    parent->setClipsToBounds(c.clipped);
    auto player = std::make_shared<View>(c.frame);
    player->setContentMode(c.mode);
    player->layer()->setContents(6, 4, picture.data(), 6);
    parent->addSubview(player);
    root.addSubview(parent);
    if (c.over) {
      auto over = std::make_shared<View>(*c.over);
      over->setBackgroundColor(Color{1, 1, 1, 1});
      root.addSubview(over);
    }
    const Image painted = renderView(root);

    const auto steps = paintSteps(root);
    const auto step = std::find_if(steps.begin(), steps.end(), [](const PaintStep& s) { return s.layer != nullptr; });
    ASSERT_NE(step, steps.end());
    const auto source = straightSource(steps, std::size_t(step - steps.begin()));
    EXPECT_EQ(source, c.source);
    if (!source) continue;
    Image shown = painted;
    const PixelRect& area = step->area;
    for (long y = area.y0; y < area.y1; ++y)
      for (long x = area.x0; x < area.x1; ++x)
        shown.pixels[std::size_t(y) * 12 + x] = picture[std::size_t(source->y + y - area.y0) * 6 + source->x + x - area.x0];
    EXPECT_EQ(shown.pixels, painted.pixels);
  }
}

TEST_F(AppFixture, WindowWritesItsPictureAsPNG) {
  auto window = std::make_shared<Window>(makeRect(0, 0, 30, 20));
  auto controller = std::make_shared<ViewController>();
  controller->view()->setBackgroundColor(Color{0, 1, 0, 1});
  window->setRootViewController(controller);
  EXPECT_EQ(controller->view()->frame(), window->bounds());

  const auto path = (makeDirectory("png") / "window.png").string();
  std::string error;
  ASSERT_TRUE(window->writePNG(path, &error)) << error;
  const Image image = readPNGFile(path);
  ASSERT_EQ(image.width, 30);
  ASSERT_EQ(image.height, 20);
  for (const auto p : image.pixels) ASSERT_EQ(p, green);

  EXPECT_FALSE(window->writePNG((makeDirectory("png") / "no-such-dir" / "w.png").string(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quillora::testing
