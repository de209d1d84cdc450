#pragma once
// A window: the root of a view tree, holding its root view controller. Main thread only.
#include <memory>
#include <string>

#include "platform/quartz/Layer.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

namespace platform::uikit {

class Window : public View {
 public:
  explicit Window(const Rect& frame);  // initWithFrame:

  const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
  // Installs the controller's view as the window's content, filling it, in place of the old one.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // Also shows the window on the process's window server, when there is one.
  void makeKeyAndVisible();
  bool isKeyWindow() const { return isKeyWindow_; }
  bool isHidden() const { return hidden_; }

  // The window's contents as a picture of its bounds' size (layout is brought up to date first).
  quartz::Image snapshot();
  // Writes the snapshot as a PNG file; false with a reason when it cannot.
  bool writePNG(const std::string& path, std::string* error = nullptr);

 private:
  std::shared_ptr<ViewController> rootViewController_;
  bool isKeyWindow_ = false;
  bool hidden_ = true;
};

}  // namespace platform::uikit
