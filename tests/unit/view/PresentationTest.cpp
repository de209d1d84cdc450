// Video presentation: the resize-mode table, the aspect-ratio text, and when their steps run.
#include "tests/unit/view/ViewFixture.h"

namespace ruvedirevavod::testing {
namespace {

using platform::uikit::ContentMode;
using PresentationTest = ViewFixture;

// Names are matched case-insensitively with no trimming. Absent, empty and unknown text, including
// padded names and "centre", falls back to contain. "center" is accepted for original, and fill
// gives the same content mode as cover.
TEST_F(PresentationTest, ResizeModeTextChoosesTheDrawablesContentModeInALaterTurn) {
  struct Case {
    std::optional<std::string> text;
    ResizeMode mode;
    ContentMode contentMode;
  };
  const Case cases[] = {
      {std::nullopt, ResizeMode::contain, ContentMode::ScaleAspectFit},
      {"contain", ResizeMode::contain, ContentMode::ScaleAspectFit},
      {"", ResizeMode::contain, ContentMode::ScaleAspectFit},
      {"cover", ResizeMode::cover, ContentMode::ScaleAspectFill},
      {"Cover", ResizeMode::cover, ContentMode::ScaleAspectFill},
      {"COVER", ResizeMode::cover, ContentMode::ScaleAspectFill},
      {" cover", ResizeMode::contain, ContentMode::ScaleAspectFit},
      {"cover\n", ResizeMode::contain, ContentMode::ScaleAspectFit},
      {"stretch", ResizeMode::stretch, ContentMode::ScaleToFill},
      {"fill", ResizeMode::fill, ContentMode::ScaleAspectFill},
      {"FiLL", ResizeMode::fill, ContentMode::ScaleAspectFill},
      {"original", ResizeMode::original, ContentMode::Center},
      {"Center", ResizeMode::original, ContentMode::Center},
      {"CENTER", ResizeMode::original, ContentMode::Center},
      {"centre", ResizeMode::contain, ContentMode::ScaleAspectFit},
      {"zoom", ResizeMode::contain, ContentMode::ScaleAspectFit},
  };
  for (const auto& c : cases) {
    const std::string label = c.text ? "\"" + *c.text + "\"" : "absent";
    EXPECT_EQ(parseResizeMode(c.text), c.mode) << label;
    // Redraw is a marker that no row produces, so an unchanged value shows the queued step has not
    // run yet.
    view->videoView->setContentMode(ContentMode::Redraw);
    view->updateResizeMode(c.text);
    EXPECT_EQ(view->desiredResizeMode, c.mode) << label;
    EXPECT_EQ(view->videoView->contentMode(), ContentMode::Redraw) << label << ": not before a later turn";
    mainQueue().drain();
    EXPECT_EQ(view->videoView->contentMode(), c.contentMode) << label;
  }
  EXPECT_TRUE(recorder->texts().empty()) << "no player needed";
}

// Each queued step reads desiredResizeMode when it runs, not when it was queued, so both steps
// apply stretch.
TEST_F(PresentationTest, EachStepAppliesTheNewestResizeMode) {
  view->updateResizeMode("cover");
  view->updateResizeMode("stretch");
  EXPECT_EQ(mainQueue().pendingCount(), 2u);
  mainQueue().runOnce();
  EXPECT_EQ(view->videoView->contentMode(), ContentMode::ScaleToFill);
  view->videoView->setContentMode(ContentMode::Redraw);
  mainQueue().runOnce();
  EXPECT_EQ(view->videoView->contentMode(), ContentMode::ScaleToFill);
}

// Whitespace, Unicode kinds included, is stripped at both ends while inner spaces are kept. Text
// that trims to nothing is stored as absent, and the player is told to clear its ratio.
TEST_F(PresentationTest, AspectRatioIsTrimmedAndPassedOnOrCleared) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"16:9", "16:9"},
      {" \t16:9\r\n", "16:9"},
      {"\u00A04 : 3\u3000\u2028", "4 : 3"},
      {"anything", "anything"},
      {" \n\t\u0085", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  loadAddress(streamAddress, false);
  mainQueue().drain();
  for (const auto& c : cases) {
    takeOps();
    view->updateAspectRatio(c.text);
    EXPECT_EQ(view->desiredAspectRatio, c.stored);
    EXPECT_EQ(takeOps(), Ops{}) << "the step comes in a later turn";
    mainQueue().drain();
    EXPECT_EQ(takeOps(), Ops{"player1 aspectRatio " + c.stored.value_or("cleared")});
  }
}

// Without a player no step is queued. The first load queues the aspect step and then the resize
// step, and both run before the 0.1 s start.
TEST_F(PresentationTest, AspectRatioWithoutPlayerWaitsForTheFirstLoad) {
  view->updateAspectRatio(" 16:9 ");
  EXPECT_EQ(mainQueue().pendingCount(), 0u);
  loadAddress();
  takeOps();
  // The load's steps run in order, both before its delayed start.
  mainQueue().runOnce();
  EXPECT_EQ(takeOps(), Ops{"player1 aspectRatio 16:9"});
  view->videoView->setContentMode(ContentMode::Redraw);
  mainQueue().runOnce();
  EXPECT_EQ(view->videoView->contentMode(), ContentMode::ScaleAspectFit);
  mainQueue().advance(seconds(0.1));
  EXPECT_EQ(takeOps(), Ops{"player1 play"});
}

// The queued step holds its own reference to the player, so it still reaches player1 after the
// view lets go. The player is released once the step finishes.
TEST_F(PresentationTest, AspectStepActsOnThePlayerItWasQueuedWith) {
  loadAddress(streamAddress, false);
  mainQueue().drain();
  view->updateAspectRatio("4:3");
  view->mediaPlayer.reset();  // the view lets go of its player before the step runs
  takeOps();
  mainQueue().drain();
  EXPECT_EQ(takeOps(), (Ops{"player1 aspectRatio 4:3", "player1 released"}));
}

// A destroyed view ignores both updates: the stored values keep their defaults and nothing is
// queued.
TEST_F(PresentationTest, DestroyedViewKeepsItsPresentation) {
  view->isDestroyed = true;
  view->updateResizeMode("cover");
  view->updateAspectRatio("16:9");
  EXPECT_EQ(view->desiredResizeMode, ResizeMode::contain);
  EXPECT_FALSE(view->desiredAspectRatio);
  EXPECT_EQ(mainQueue().pendingCount(), 0u);
}

}  // namespace
}  // namespace ruvedirevavod::testing
