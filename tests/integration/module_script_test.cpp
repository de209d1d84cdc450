// The stream player module driven as the script drives it, on real libVLC with the test clip
// served on 127.0.0.1: place a view, set "url" and "paused", frames reach the drawable; "retry"
// loads the stream again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "RuveDirEvavod/RuveDirEvavodModule.h"
#include "RuveDirEvavod/RuveDirEvavodView.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/modules/ModuleType.h"
#include "platform/modules/ScriptBridge.h"
#include "platform/uikit/Geometry.h"
#include "platform/vlc/Backend.h"
#include "tests/support/HttpStreamServer.h"
#include "tests/support/TestClip.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::dispatch::mainQueue;
using platform::modules::ModuleContext;
using platform::modules::ModuleType;
using platform::modules::ScriptBridge;
using ruvedirevavod::RuveDirEvavodModule;
using ruvedirevavod::RuveDirEvavodView;

TEST(ModuleScriptTest, ScriptPlaysALoopbackStreamAndRetryLoadsItAgain) {
  const auto clip = testsupport::testClip();
  mainQueue().reset();
  platform::vlc::resetBackend();
  testsupport::HttpStreamServer server(clip.parent_path());
  server.start();

  auto context = std::make_shared<ModuleContext>();
  context->registerModule(ModuleType::of<RuveDirEvavodModule>());
  auto bridge = std::make_unique<ScriptBridge>(context);
  const auto tag = bridge->placeView("RuveDirEvavod");
  std::vector<json> errors;
  ASSERT_TRUE(bridge->addListener(tag, "onError", [&](const json& payload) { errors.push_back(payload); }));
  auto view = context->findView<RuveDirEvavodView>(tag);
  ASSERT_TRUE(view);
  view->setFrame(platform::uikit::makeRect(0, 0, 320, 240));
  view->layoutIfNeeded();
  const auto& layer = *view->videoView->layer();

  // No "--rtsp-tcp" here: the plain player options of this libVLC.
  const auto address = server.urlFor(clip.filename().string());
  EXPECT_TRUE(bridge->setProperties(tag, {{"initOptions", json::array()}, {"url", address}, {"paused", false}}).empty());
  // Across reloads: an attempt whose video comes after the view's check draws nothing.
  ASSERT_TRUE(mainQueue().runUntil([&] { return layer.contentsGeneration() >= 3; }, 30s));
  EXPECT_TRUE(testsupport::isNotBlack(layer.contents()));
  ASSERT_TRUE(view->mediaPlayer);
  EXPECT_EQ(view->currentURL->absoluteString(), address);

  const auto mediaBefore = view->mediaPlayer->media();
  const auto attemptBefore = view->resumeAttemptID;
  const int requestsBefore = server.requestCount();
  auto call = bridge->callAsync("RuveDirEvavod", "retry", {tag});
  ASSERT_EQ(call.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(call.get().resolved);

  // A new media from the same address, a new attempt, and frames again from the new load.
  ASSERT_TRUE(mainQueue().runUntil([&] { return view->mediaPlayer->media() != mediaBefore; }, 5s));
  EXPECT_GT(view->resumeAttemptID, attemptBefore);
  const auto generationAfterReload = layer.contentsGeneration();
  ASSERT_TRUE(mainQueue().runUntil([&] { return layer.contentsGeneration() >= generationAfterReload + 3; }, 30s));
  EXPECT_TRUE(testsupport::isNotBlack(layer.contents()));
  EXPECT_GT(server.requestCount(), requestsBefore) << "the stream was fetched again";
  EXPECT_TRUE(errors.empty());

  view.reset();
  bridge.reset();
  context.reset();  // the view and its player go on this (main) thread
  server.stop();
  mainQueue().reset();
}

}  // namespace
