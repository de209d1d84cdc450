#pragma once
// A view controller: owns the view that it manages.
#include <memory>

#include "platform/uikit/View.h"

namespace platform::uikit {

class ViewController {
 public:
  virtual ~ViewController() = default;

  // Made on first use, like UIKit's loadView.
  const std::shared_ptr<View>& view() {
    if (!view_) view_ = std::make_shared<View>();
    return view_;
  }
  void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
  bool isViewLoaded() const { return view_ != nullptr; }

 private:
  std::shared_ptr<View> view_;
};

}  // namespace platform::uikit
