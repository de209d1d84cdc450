/*
 * Reads a bundle file as JSON, finds the component's list of view descriptions and places each one
 * in the root view through the script bridge, recording every tag so the destructor can release
 * it. A failure before placing writes one error line and stops. A failure in one view is reported,
 * and the next view is still placed. Events from placed views and unconvertible properties go to
 * the script as JSON lines.
 */
#include "platform/runtime/ScriptHost.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/foundation/PrintableText.h"
#include "platform/modules/CodedError.h"
#include "platform/modules/EntitledModuleContext.h"
#include "platform/modules/ModuleSetup.h"
#include "platform/runtime/ScriptConsole.h"

namespace platform::runtime {

namespace {

// Error lines quote outside text through printableText: the bundle's location, its bytes (in
// the parser's messages) and the module names it gives.
using foundation::printableText;

// Accepts only '#' followed by hex digits in a 7-character string; for example "#FF8000" gives red
// 1, green 128/255 and blue 0, fully opaque. Anything else gives none.
std::optional<uikit::Color> parseColor(const std::string& text) {
  unsigned rgb = 0;
  if (text.size() != 7 || text[0] != '#' || std::sscanf(text.c_str() + 1, "%6x", &rgb) != 1) return std::nullopt;
  return uikit::Color{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1};
}

// The bundle's text, or none with the reason.
std::optional<std::string> readBundle(const std::string& path, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // bad() flags a stream failure during the read; an empty file is not one and yields empty text,
  // which the parser then rejects.
  if (in.bad()) {
    reason = "read error";
    return std::nullopt;
  }
  return text.str();
}

}  // namespace

void reportScriptError(const std::string& message) {
  std::fprintf(stderr, "error: %s\n", message.c_str());
  std::fflush(stderr);
}

// The bridge gets a new module context, and the native modules are set up on it before any view
// can be placed.
ScriptHost::ScriptHost() : bridge_(modules::EntitledModuleContext::create()) {
  modules::setUpNativeModules(bridge_.context());
}

ScriptHost::~ScriptHost() {
  // Releases each view this host placed, including ones whose description failed later.
  for (const auto tag : placed_) bridge_.releaseView(tag);
}

bool ScriptHost::run(const std::optional<foundation::URL>& bundleURL, const std::string& componentName,
                     uikit::View& rootView) {
  // Checks run in order: a location, a file URL, readable bytes, valid JSON, then an array under
  // components for the component name.
  if (!bundleURL) {
    reportScriptError("no script bundle: the application has no bundle location to load the script from");
    return false;
  }
  if (!bundleURL->isFileURL()) {
    reportScriptError("cannot load the script bundle " + printableText(bundleURL->absoluteString()) + ": not a file URL");
    return false;
  }
  const std::string& path = bundleURL->path();
  std::string reason;
  const auto text = readBundle(path, reason);
  if (!text) {
    reportScriptError("cannot read the script bundle " + printableText(path) + ": " + reason);
    return false;
  }
  nlohmann::json scene;
  try {
    scene = nlohmann::json::parse(*text);
  } catch (const std::exception& e) {
    reportScriptError("cannot read the script bundle " + printableText(path) + ": " + printableText(e.what()));
    return false;
  }
  const nlohmann::json* views = nullptr;
  if (scene.is_object() && scene.contains("components") && scene["components"].is_object() &&
      scene["components"].contains(componentName))
    views = &scene["components"][componentName];
  if (!views || !views->is_array()) {
    reportScriptError("the script bundle " + printableText(path) + " has no component '" + componentName + "'");
    return false;
  }
  for (const auto& description : *views) {
    try {
      // A bad view is reported with the component name and skipped; exceptions of other types are
      // not caught here.
      place(description, rootView);
    } catch (const modules::CodedError& e) {
      reportScriptError("component '" + componentName + "': " + printableText(e.message()));
    } catch (const nlohmann::json::exception& e) {
      reportScriptError("component '" + componentName + "': malformed view: " + printableText(e.what()));
    }
  }
  // Answers yes once the component is found, whatever happened to the individual views.
  return true;
}

void ScriptHost::place(const nlohmann::json& description, uikit::View& rootView) {
  const auto moduleName = description.at("module").get<std::string>();
  const auto tag = bridge_.placeView(moduleName);
  // Recorded right after placing, before anything below can throw, so the destructor still
  // releases this view.
  placed_.push_back(tag);
  const auto view = bridge_.context()->views().view(tag);

  if (const auto frame = description.find("frame"); frame != description.end()) {
    // For example [0, 0, 390, 220] becomes a rect at the origin, 390 wide and 220 high.
    const auto f = frame->get<std::vector<double>>();
    if (f.size() != 4) throw modules::CodedError("ERR_FRAME", "a frame is [x, y, width, height]");
    view->setFrame(uikit::makeRect(f[0], f[1], f[2], f[3]));
  } else {
    // Without a frame the view takes the root view's current bounds and stretches with it.
    view->setFrame(rootView.bounds());
    view->setAutoresizingMask(uikit::autoresizing::FlexibleWidth | uikit::autoresizing::FlexibleHeight);
  }
  if (const auto color = description.find("backgroundColor"); color != description.end())
    view->setBackgroundColor(parseColor(color->get<std::string>()));
  rootView.addSubview(view);

  const auto module = bridge_.context()->modules().find(moduleName);
  for (const auto& eventName : module->definition.view()->eventNames()) {
    // Each listener captures its tag and event name by value, so each event reaches the script as
    // {event, viewTag, payload}.
    bridge_.addListener(tag, eventName, [tag, eventName](const modules::EventPayload& payload) {
      deliverToScript({{"event", eventName}, {"viewTag", tag}, {"payload", payload}});
    });
  }

  if (const auto props = description.find("props"); props != description.end()) {
    // Values the framework cannot convert are reported back to the script.
    for (const auto& error : bridge_.setProperties(tag, *props))
      deliverToScript({{"event", "propertyError"},
                       {"viewTag", tag},
                       {"property", error.property},
                       {"code", error.code},
                       {"message", error.message}});
  }
}

}  // namespace platform::runtime
