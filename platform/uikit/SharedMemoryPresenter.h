#pragma once
// Shows layers' pictures in an X window straight from the memory they are kept in (MIT-SHM
// 1.2, the pictures' memfds passed to the server): the server reads each picture itself, so
// showing one costs this process no copy. Only for a server on this machine whose window takes
// 0x00RRGGBB words. Main thread, on the connection the window was made with.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/quartz/Layer.h"
#include "platform/uikit/ViewRenderer.h"

struct _XDisplay;
struct xcb_connection_t;

namespace platform::uikit {

// A picture to show unscaled: the part of it from `source`, the size of `area`, lands on `area`
// of the window. `width` x `height`: the picture's size when laid out.
struct StraightPicture {
  std::shared_ptr<quartz::Layer> layer;
  int width = 0, height = 0;
  PixelPoint source;
  PixelRect area;
};

class SharedMemoryPresenter {
 public:
  // None when the window's server cannot read this process's pictures.
  static std::unique_ptr<SharedMemoryPresenter> open(_XDisplay* display, unsigned long window);
  ~SharedMemoryPresenter();
  SharedMemoryPresenter(const SharedMemoryPresenter&) = delete;
  SharedMemoryPresenter& operator=(const SharedMemoryPresenter&) = delete;

  enum class Result {
    Shown,
    Resized,  // a picture's size changed since layout: that one is not shown, lay out again
    Failed,   // the server refused: show them another way from now on
  };
  // Sends the pictures and waits until the server has read them, their layers held meanwhile,
  // so that no new picture is written over one being read.
  Result show(const std::vector<StraightPicture>& pictures);

  // The server lets go of the memory of layers that are no longer shown.
  template <class Keep>
  void forgetUnless(const Keep& keep) {
    std::erase_if(segments_, [&](const auto& entry) {
      if (keep(entry.first)) return false;
      detach(entry.second.segment);
      return true;
    });
  }

  // The connection is dead: nothing is sent on it again, not even when this ends.
  void abandon() { abandoned_ = true; }

 private:
  struct Segment {
    std::uint64_t storage = 0;  // the SharedPixels id it maps
    std::uint32_t segment = 0;
  };

  SharedMemoryPresenter(xcb_connection_t* connection, unsigned long window, std::uint32_t gc);
  void detach(std::uint32_t segment);

  xcb_connection_t* connection_;  // libX11's own, under SDL's display
  unsigned long window_;
  std::uint32_t gc_;
  bool abandoned_ = false;
  std::unordered_map<const quartz::Layer*, Segment> segments_;
  std::vector<quartz::Layer::Hold> held_;  // reused: nothing allocated per picture
  std::vector<std::uint32_t> cookies_;      // the sequence numbers of the requests to check
};

}  // namespace platform::uikit
