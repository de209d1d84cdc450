#include "RuveDirEvavod/RuveDirEvavodModule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "RuveDirEvavod/RuveDirEvavodView.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/modules/ViewNotFoundError.h"

namespace ruvedirevavod {

using platform::dispatch::mainQueue;
using platform::modules::ModuleDefinition;
using platform::modules::ViewDefinition;
using platform::modules::ViewNotFoundError;
using View = std::shared_ptr<RuveDirEvavodView>;
using OptionalText = std::optional<std::string>;
using OptionalList = std::optional<RuveDirEvavodView::OptionList>;

namespace {

// The property hop: always through the main queue, even from the main thread, so a handler never
// runs inside its setter. It holds the view and the value until it has run.
template <class Handler>
void queuePropertyHop(const View& view, Handler handler) {
  mainQueue().async([view, handler = std::move(handler)] { handler(*view); });
}

// The retry step, on the main thread.
void retryStep(const std::weak_ptr<RuveDirEvavodView>& weakView) {
  const auto view = weakView.lock();
  if (!view || view->isDestroyed || !view->currentURL) return;
  view->shouldPlayWhenReady = true;
  view->loadMedia(*view->currentURL, true);
}

}  // namespace

ModuleDefinition RuveDirEvavodModule::definition() {
  return ModuleDefinition()
      .name("RuveDirEvavod")
      .view(ViewDefinition::of<RuveDirEvavodView>()
                .prop("url",
                      [](const View& view, OptionalText url) {
                        queuePropertyHop(view, [url = std::move(url)](RuveDirEvavodView& v) { v.updateURL(url); });
                      })
                .prop("paused",
                      [](const View& view, bool paused) {
                        queuePropertyHop(view, [paused](RuveDirEvavodView& v) { v.setPaused(paused); });
                      })
                .prop("initOptions",
                      [](const View& view, OptionalList options) {
                        queuePropertyHop(view, [options = std::move(options)](RuveDirEvavodView& v) {
                          v.updateOptions(options, &RuveDirEvavodView::initOptions,
                                          RuveDirEvavodView::defaultInitOptions);
                        });
                      })
                .prop("mediaOptions",
                      [](const View& view, OptionalList options) {
                        queuePropertyHop(view, [options = std::move(options)](RuveDirEvavodView& v) {
                          v.updateOptions(options, &RuveDirEvavodView::mediaOptions,
                                          RuveDirEvavodView::defaultMediaOptions);
                        });
                      })
                .prop("videoAspectRatio",
                      [](const View& view, OptionalText ratio) {
                        queuePropertyHop(view,
                                         [ratio = std::move(ratio)](RuveDirEvavodView& v) { v.updateAspectRatio(ratio); });
                      })
                .prop("resizeMode",
                      [](const View& view, OptionalText mode) {
                        queuePropertyHop(view,
                                         [mode = std::move(mode)](RuveDirEvavodView& v) { v.updateResizeMode(mode); });
                      })
                .events({"onLoad", "onPlaying", "onError"}))
      // On the framework's shared serial queue; the body holds the module and touches no field
      // of the view.
      .asyncFunction("retry", [self = shared_from_this()](std::int64_t viewTag) {
        const auto context = self->appContext();
        if (!context) throw ViewNotFoundError::of<RuveDirEvavodView>(viewTag);
        auto view = context->findView<RuveDirEvavodView>(viewTag);
        if (!view) throw ViewNotFoundError::of<RuveDirEvavodView>(viewTag);
        const std::weak_ptr<RuveDirEvavodView> weakView = view;
        // The body's reference goes on the main thread, queued before the step: this thread never
        // tears the view down, and a view the script let go meanwhile is gone when the step runs.
        mainQueue().async([last = std::move(view)] {});
        mainQueue().async([weakView] { retryStep(weakView); });
      });
}

}  // namespace ruvedirevavod
