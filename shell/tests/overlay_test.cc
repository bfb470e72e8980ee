/*
 * Checks how the overlay window is placed, shown, hidden and steered, both through commands run
 * directly and through calls made as a page. The corner arithmetic is tested on its own with a
 * table. The other tests use the fixture's fake_, which records window calls in order, keeps event
 * deliveries and visibility, and can be told to fail a named call. The recorded calls are compared
 * as whole lists, so an extra, missing or reordered step fails a test even when the final state is
 * right.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/bridge.h"
#include "main/dispatcher.h"
#include "main/overlay_commands.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class OverlayTest : public ShellTest {
 protected:
  // Calls as a page does, from the overlay window unless another is named, so the command can tell
  // which window it came from.
  Result<Json> page(std::string cmd, Json args, std::string window = "overlay") {
    return page_call(std::move(window), std::move(cmd), std::move(args));
  }
  // Registers the overlay page for the position event. The ASSERT leaves just this helper when it
  // fails; the calling test goes on.
  void listen_for_position() {
    ASSERT_TRUE(page("plugin:event|listen", {{"event", "overlay://set-position"}, {"handler", 1}}).ok());
  }
};

// The right and bottom edges subtract the window's size and the margin: 1920 - 400 - 20 = 1500 and
// 1080 - 300 - 20 = 760. Names are matched exactly, so "middle", "Top-Left" and the empty text all
// fall back to the bottom right. The monitor's origin is added, also when negative: -1440 + 20 =
// -1420, and 1920 + 2560 - 250 - 20 = 4210.
TEST(CornerPosition, PlacesEachCorner20PixelsFromTheWholeMonitor) {
  struct Case {
    std::string position;
    MonitorArea area;
    PixelSize window;
    std::int32_t x, y;
  };
  const MonitorArea hd{0, 0, 1920, 1080};
  const Case cases[] = {
      {"top-left", hd, {400, 300}, 20, 20},
      {"top-right", hd, {400, 300}, 1500, 20},
      {"bottom-left", hd, {400, 300}, 20, 760},
      {"bottom-right", hd, {400, 300}, 1500, 760},
      {"middle", hd, {400, 300}, 1500, 760},
      {"Top-Left", hd, {400, 300}, 1500, 760},
      {"", hd, {400, 300}, 1500, 760},
      {"top-left", {-1440, 0, 1440, 900}, {400, 300}, -1420, 20},
      {"bottom-right", {1920, 200, 2560, 1440}, {250, 120}, 4210, 1500},
  };
  for (const auto& c : cases) {
    const PixelPoint at = corner_position(c.position, c.area, c.window);
    EXPECT_EQ(at.x, c.x) << c.position;
    EXPECT_EQ(at.y, c.y) << c.position;
  }
}

// The size and the monitor must be read before the move, since the corner depends on both, and
// showing comes last so that the window appears already in its place.
TEST_F(OverlayTest, ShowWithAPositionMovesThenAnnouncesThenShows) {
  listen_for_position();
  testing::internal::CaptureStdout();
  ASSERT_EQ(run_command("show_overlay", {{"position", "top-right"}}).value(), Json(nullptr));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, HasSubstr("[Overlay] Positioning 'top-right': area=(0,0)\u2192(1920,1080) overlay=400x300 margin=20"));
  EXPECT_THAT(out, HasSubstr("[Overlay] Setting position to (1500, 20)"));
  EXPECT_THAT(fake_.calls, ElementsAre("outer_size overlay", "monitor", "move overlay 1500 20", "show overlay"));
  ASSERT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_EQ(fake_.deliveries[0].window, "overlay");
  EXPECT_EQ(fake_.deliveries[0].event, "overlay://set-position");
  EXPECT_EQ(fake_.deliveries[0].payload_json, R"("top-right")");
}

// The unknown spelling places the window at the bottom right, yet the page receives "Top-Left"
// itself and not the corner that was chosen.
TEST_F(OverlayTest, TheEventCarriesTheTextAsReceived) {
  listen_for_position();
  ASSERT_TRUE(run_command("show_overlay", {{"position", "Top-Left"}}).ok());
  EXPECT_THAT(fake_.calls, ElementsAre("outer_size overlay", "monitor", "move overlay 1500 760", "show overlay"));
  ASSERT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_EQ(fake_.deliveries[0].payload_json, R"("Top-Left")");
}

TEST_F(OverlayTest, WithoutAPositionItShowsInPlaceAndAnnouncesNothing) {
  listen_for_position();
  // A missing key and an explicit null mean the same. The listener is registered first, so the
  // empty delivery list shows that nothing was announced, not that nobody listened.
  for (const Json& args : {Json::object(), Json{{"position", nullptr}}}) {
    fake_.calls.clear();
    ASSERT_EQ(run_command("show_overlay", args).value(), Json(nullptr)) << args.dump();
    EXPECT_THAT(fake_.calls, ElementsAre("show overlay"));
  }
  EXPECT_TRUE(fake_.deliveries.empty());
}

TEST_F(OverlayTest, WithoutAPrimaryMonitorTheAreaIsFullHd) {
  // With no monitor to measure, the origin is (0,0) and the size 1920x1080, which gives 20 and
  // 1080 - 300 - 20 = 760.
  fake_.monitor.reset();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(run_command("show_overlay", {{"position", "bottom-left"}}).ok());
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("area=(0,0)\u2192(1920,1080)"));
  EXPECT_THAT(fake_.calls, ElementsAre("outer_size overlay", "monitor", "move overlay 20 760", "show overlay"));
}

// A failing step ends the command: its own call is still recorded, but nothing after it runs.
// "move" has no row here because its failure does not end the command.
TEST_F(OverlayTest, WindowSystemFailuresAnswerTheirText) {
  struct Case {
    std::string failing;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"outer_size", {"outer_size overlay"}},
      {"monitor", {"outer_size overlay", "monitor"}},
      {"show", {"outer_size overlay", "monitor", "move overlay 1500 20", "show overlay"}},
  };
  for (const auto& c : cases) {
    fake_.calls.clear();
    // The assignment replaces the whole set of errors, so one call fails per case.
    fake_.window_errors = {{c.failing, "display gone"}};
    auto answer = run_command("show_overlay", {{"position", "top-right"}});
    ASSERT_FALSE(answer.ok()) << c.failing;
    EXPECT_EQ(answer.error(), "display gone");
    EXPECT_EQ(fake_.calls, c.calls) << c.failing;
  }
}

// A window left in the wrong place is still better shown than missing, so the move's error is
// dropped and the command succeeds.
TEST_F(OverlayTest, AMoveThatFailsStillAnnouncesAndShows) {
  listen_for_position();
  fake_.window_errors = {{"move", "no"}};
  ASSERT_TRUE(run_command("show_overlay", {{"position", "top-left"}}).ok());
  EXPECT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_TRUE(fake_.visible.contains("overlay"));
}

// Each command answers as if it had worked, and toggle answers false, meaning not visible. The
// empty call list shows that no window call was made for the missing window.
TEST_F(OverlayTest, AnAbsentWindowIsNeverAnError) {
  fake_.windows.erase("overlay");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_command("show_overlay", {{"position", "top-left"}}).value(), Json(nullptr));
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[Overlay] Window not found, "));
  EXPECT_EQ(run_command("hide_overlay").value(), Json(nullptr));
  EXPECT_EQ(run_command("toggle_overlay").value(), Json(false));
  EXPECT_EQ(run_command("set_overlay_clickthrough", {{"ignore", true}}).value(), Json(nullptr));
  EXPECT_TRUE(fake_.calls.empty());
}

// The answer is the new visibility. Asking for the current state comes first each time, and focus
// follows show but not hide.
TEST_F(OverlayTest, ToggleShowsAndFocusesAHiddenWindowThenHidesIt) {
  EXPECT_EQ(run_command("toggle_overlay").value(), Json(true));
  EXPECT_EQ(run_command("toggle_overlay").value(), Json(false));
  EXPECT_THAT(fake_.calls, ElementsAre("is_visible overlay", "show overlay", "focus overlay", "is_visible overlay",
                                       "hide overlay"));
  // The second toggle left the window hidden, so this third one shows it again and reaches the
  // failing focus call, whose error becomes the answer.
  fake_.window_errors = {{"focus", "no focus"}};
  EXPECT_EQ(run_command("toggle_overlay").error(), "no focus");
}

TEST_F(OverlayTest, HideAndClickThroughReachTheWindow) {
  EXPECT_EQ(run_command("set_overlay_clickthrough", {{"ignore", true}}).value(), Json(nullptr));
  EXPECT_EQ(run_command("set_overlay_clickthrough", {{"ignore", false}}).value(), Json(nullptr));
  EXPECT_EQ(run_command("hide_overlay").value(), Json(nullptr));
  EXPECT_THAT(fake_.calls, ElementsAre("set_click_through overlay true", "set_click_through overlay false",
                                       "hide overlay"));
  // A missing flag is refused with the command and the key in the text; it is not taken as false.
  EXPECT_EQ(run_command("set_overlay_clickthrough", Json::object()).error(),
            "invalid args `ignore` for command `set_overlay_clickthrough`: command set_overlay_clickthrough "
            "missing required key ignore");
  fake_.window_errors = {{"hide", "cannot"}};
  EXPECT_EQ(run_command("hide_overlay").error(), "cannot");
}

// Without a label the call acts on the window it came from; with one it acts on the window named,
// which is why the last recorded call hides "main". Sizes may be whole or fractional numbers.
TEST_F(OverlayTest, ThePageSizesPinsDragsAndHidesItsOwnWindow) {
  EXPECT_TRUE(page("plugin:window|set_size", {{"width", 260.5}, {"height", 120}}).ok());
  EXPECT_TRUE(page("plugin:window|set_always_on_top", {{"value", false}}).ok());
  EXPECT_TRUE(page("plugin:window|start_dragging", Json::object()).ok());
  EXPECT_TRUE(page("plugin:window|hide", {{"label", "main"}}).ok());
  EXPECT_THAT(fake_.calls, ElementsAre("set_size overlay 260.5 120", "set_keep_above overlay false",
                                       "begin_drag overlay", "hide main"));
  // These three are refused in different ways: a value of the wrong type, a label with no window,
  // and a window command that is not offered to pages.
  EXPECT_EQ(page("plugin:window|set_size", {{"width", "wide"}, {"height", 1}}).error(),
            "invalid args `width` for command `plugin:window|set_size`: invalid type: string \"wide\", expected a "
            "number");
  EXPECT_EQ(page("plugin:window|hide", {{"label", "settings"}}).error(), "window settings not found");
  EXPECT_EQ(page("plugin:window|set_position", Json::object()).error(),
            "Command plugin:window|set_position is not supported");
}

}  // namespace
}  // namespace vornel
