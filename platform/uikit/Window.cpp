#include "platform/uikit/Window.h"

#include "platform/uikit/PNGWriter.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/WindowServer.h"

namespace platform::uikit {

Window::Window(const Rect& frame) : View(frame) {}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (rootViewController_ && rootViewController_->isViewLoaded())
    rootViewController_->view()->removeFromSuperview();
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  const auto& content = rootViewController_->view();
  content->setFrame(bounds());
  content->setAutoresizingMask(autoresizing::FlexibleWidth | autoresizing::FlexibleHeight);
  addSubview(content);
}

void Window::makeKeyAndVisible() {
  isKeyWindow_ = true;
  hidden_ = false;
  if (WindowServer* server = WindowServer::current())
    server->show(std::static_pointer_cast<Window>(shared_from_this()));
}

quartz::Image Window::snapshot() {
  layoutIfNeeded();
  return renderView(*this);
}

bool Window::writePNG(const std::string& path, std::string* error) {
  return writePNGFile(snapshot(), path, error);
}

}  // namespace platform::uikit
