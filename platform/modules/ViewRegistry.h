#pragma once
// The context's placed views by tag. Safe from any thread.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "platform/modules/NativeView.h"
#include "platform/modules/RegisteredView.h"
#include "platform/modules/ViewTag.h"

namespace platform::modules {

class ViewRegistry {
 public:
  // Registers under a new tag (1, 2, 3, ...) and answers it.
  ViewTag add(std::shared_ptr<RegisteredView> entry);
  std::shared_ptr<RegisteredView> find(ViewTag tag) const;
  std::shared_ptr<NativeView> view(ViewTag tag) const;
  // Takes the entry out; the caller decides where the view's last reference goes.
  std::shared_ptr<RegisteredView> remove(ViewTag tag);
  std::size_t count() const;

 private:
  mutable std::mutex mutex_;
  std::map<ViewTag, std::shared_ptr<RegisteredView>> views_;
  ViewTag nextTag_ = 1;
};

}  // namespace platform::modules
