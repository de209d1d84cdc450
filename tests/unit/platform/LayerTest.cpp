// A layer's contents: what a media player's picture becomes once copied in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/quartz/Layer.h"

using platform::quartz::Layer;

namespace {

// libVLC's RV32 rows carry an alpha byte and end in padding: the layer keeps 0x00RRGGBB of the
// picture's own pixels only.
TEST(LayerTest, ContentsTakeEachRowsPicturePixelsWithoutTheTopByte) {
  const std::uint32_t rows[] = {
      0xff112233, 0x80445566, 0xdeadbeef,  // two pixels and one of padding
      0x00778899, 0xffffffff, 0xdeadbeef,
  };
  Layer layer;
  layer.setContents(2, 2, rows, 3);
  const auto image = layer.contents();
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint32_t>{0x112233, 0x445566, 0x778899, 0xffffff}));
  EXPECT_EQ(layer.contentsGeneration(), 1u);
}

}  // namespace
