#pragma once
// The framework's native view base: a view constructed with the module context, which it keeps
// weakly, and whose event-dispatcher fields the framework connects to declared events by name.
#include <memory>
#include <string>
#include <vector>

#include "platform/modules/EventDispatcher.h"
#include "platform/uikit/View.h"

namespace platform::modules {

class ModuleContext;

class NativeView : public uikit::View {
 public:
  explicit NativeView(const std::shared_ptr<ModuleContext>& appContext) : appContext_(appContext) {}

  std::shared_ptr<ModuleContext> appContext() const { return appContext_.lock(); }

  // A stored dispatcher field, named as it is declared in the view class.
  struct DispatcherField {
    std::string name;
    std::shared_ptr<EventDispatcher> dispatcher;
  };
  // The view's dispatcher fields; the framework matches each declared event to the field that
  // bears its name (or to a dispatcher whose custom event name equals it).
  virtual std::vector<DispatcherField> dispatcherFields() const { return {}; }

 private:
  std::weak_ptr<ModuleContext> appContext_;
};

}  // namespace platform::modules

// Names a dispatcher field by the field's own identifier.
#define NATIVE_VIEW_DISPATCHER_FIELD(field) \
  ::platform::modules::NativeView::DispatcherField { #field, field }
