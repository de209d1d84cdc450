// A layer's contents: what a media player's picture becomes once copied in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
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

// The window has the display server read a held picture straight from the layer's memory: no
// new picture may be written into it until the hold ends.
TEST(LayerTest, AHeldPictureStaysAsItIsUntilLetGo) {
  const std::uint32_t first[] = {1, 2, 3, 4}, second[] = {5, 6, 7, 8};
  Layer layer;
  layer.setContents(2, 2, first, 2);
  std::atomic<bool> written{false};
  std::thread player;
  {
    const Layer::Hold held = layer.hold();
    ASSERT_NE(held.contents().storage, nullptr);
    EXPECT_GE(held.contents().storage->fd(), 0);  // memory another process can map
    player = std::thread([&] {
      layer.setContents(2, 2, second, 2);
      written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written);
    EXPECT_EQ(std::vector<std::uint32_t>(held.contents().pixels(), held.contents().pixels() + 4),
              (std::vector<std::uint32_t>{1, 2, 3, 4}));
  }
  player.join();
  EXPECT_EQ(layer.contents().pixels, (std::vector<std::uint32_t>{5, 6, 7, 8}));
  layer.clearContents();
  EXPECT_EQ(layer.hold().contents().storage, nullptr);
}

}  // namespace
