/*
 * Keeps placed views in a tag-keyed map behind one mutex, and hands out tags from a counter that
 * only grows.
 */
#include "platform/modules/ViewRegistry.h"

namespace platform::modules {

ViewTag ViewRegistry::add(std::shared_ptr<RegisteredView> entry) {
  std::lock_guard lock(mutex_);
  // Because nextTag_ only increments, a removed view's tag is never given to a later view.
  const ViewTag tag = nextTag_++;
  // The tag is written into the entry before it enters the map, so no other thread can find the
  // entry without its tag.
  entry->tag = tag;
  views_.emplace(tag, std::move(entry));
  return tag;
}

std::shared_ptr<RegisteredView> ViewRegistry::find(ViewTag tag) const {
  std::lock_guard lock(mutex_);
  auto it = views_.find(tag);
  return it == views_.end() ? nullptr : it->second;
}

std::shared_ptr<NativeView> ViewRegistry::view(ViewTag tag) const {
  std::lock_guard lock(mutex_);
  auto it = views_.find(tag);
  // Gives out only the view, not the whole entry, and nullptr for an unknown tag.
  return it == views_.end() ? nullptr : it->second->view;
}

std::shared_ptr<RegisteredView> ViewRegistry::remove(ViewTag tag) {
  std::lock_guard lock(mutex_);
  auto it = views_.find(tag);
  if (it == views_.end()) return nullptr;
  // The entry is moved out before erase, so the caller gets the last map reference instead of
  // losing it.
  auto entry = std::move(it->second);
  views_.erase(it);
  return entry;
}

std::size_t ViewRegistry::count() const {
  std::lock_guard lock(mutex_);
  return views_.size();
}

}  // namespace platform::modules
