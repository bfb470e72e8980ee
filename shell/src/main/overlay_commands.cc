/*
 * Shows, hides and places the overlay window on behalf of the pages. Each command first checks
 * that the window exists and treats its absence as a quiet success, not an error. Placing it takes
 * the window's outer size and the primary monitor's area, works out a corner in 64-bit arithmetic
 * and narrows the result at the end. The commands run in place, so they may call the window port
 * directly.
 */
#include "main/overlay_commands.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "base/log.h"
#include "command/args.h"
#include "main/event_bus.h"
#include "main/shell.h"

namespace vornel {

namespace {

constexpr std::string_view kOverlay = "overlay";
constexpr std::string_view kTag = "[Overlay]";
constexpr std::int32_t kMargin = 20;
// Stands in when the monitor query succeeds but names no monitor; a query that fails is an error
// instead.
constexpr MonitorArea kNoMonitorArea{0, 0, 1920, 1080};

// Window-system sizes never come near the limits; saturating keeps odd ones defined.
std::int32_t clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Only an unknown window size or a failed monitor query stops the placing. The results of the move
// and of the event to the pages are dropped, so the caller goes on to show the window either way.
Result<void> place_overlay(Shell& shell, const std::string& position) {
  WindowPort& windows = shell.platform.windows;
  auto size = windows.outer_size(kOverlay);
  if (!size) return fail(size.error());
  auto monitor = windows.primary_monitor();
  if (!monitor) return fail(monitor.error());
  const MonitorArea area = monitor->value_or(kNoMonitorArea);
  // The far edges of the monitor area, used for the log line only; corner_position works out its
  // own. Widening before the sum keeps it from overflowing.
  const std::int64_t right = std::int64_t{area.x} + area.width;
  const std::int64_t bottom = std::int64_t{area.y} + area.height;
  log_info(kTag, fmt::format("Positioning '{}': area=({},{})\u2192({},{}) overlay={}x{} margin={}",
                             escape_for_log(position), area.x, area.y, right, bottom, size->width, size->height,
                             kMargin));
  const PixelPoint target = corner_position(position, area, *size);
  log_info(kTag, fmt::format("Setting position to ({}, {})", target.x, target.y));
  (void)windows.move(kOverlay, target.x, target.y);
  (void)emit_event(shell, "overlay://set-position", Json(position));
  return {};
}

// Without a position the window appears wherever it was last.
Result<Json> show_overlay(const Json& args, Shell& shell) {
  auto position = optional_arg<std::string>(args, "show_overlay", "position");
  if (!position) return fail(position.error());
  WindowPort& windows = shell.platform.windows;
  if (!windows.exists(kOverlay)) {
    log_info(kTag, "Window not found, it belongs among the windows of the application's definition");
    return Json(nullptr);
  }
  // Placed before it is shown, so that it does not appear in the old spot and then jump.
  if (*position) {
    if (auto placed = place_overlay(shell, **position); !placed) return fail(placed.error());
  }
  if (auto shown = windows.show(kOverlay); !shown) return fail(shown.error());
  return Json(nullptr);
}

Result<Json> hide_overlay(const Json&, Shell& shell) {
  WindowPort& windows = shell.platform.windows;
  if (!windows.exists(kOverlay)) return Json(nullptr);
  if (auto hidden = windows.hide(kOverlay); !hidden) return fail(hidden.error());
  return Json(nullptr);
}

// Answers the new state, true for visible. Showing this way also takes the focus, which
// show_overlay does not, and leaves the position alone.
Result<Json> toggle_overlay(const Json&, Shell& shell) {
  WindowPort& windows = shell.platform.windows;
  if (!windows.exists(kOverlay)) return Json(false);
  auto visible = windows.is_visible(kOverlay);
  if (!visible) return fail(visible.error());
  if (*visible) {
    if (auto hidden = windows.hide(kOverlay); !hidden) return fail(hidden.error());
    return Json(false);
  }
  if (auto shown = windows.show(kOverlay); !shown) return fail(shown.error());
  if (auto focused = windows.focus(kOverlay); !focused) return fail(focused.error());
  return Json(true);
}

Result<Json> set_overlay_clickthrough(const Json& args, Shell& shell) {
  // The argument is checked before the window, so a bad call fails even when there is no overlay.
  auto ignore = required_arg<bool>(args, "set_overlay_clickthrough", "ignore");
  if (!ignore) return fail(ignore.error());
  WindowPort& windows = shell.platform.windows;
  if (!windows.exists(kOverlay)) return Json(nullptr);
  if (auto set = windows.set_click_through(kOverlay, *ignore); !set) return fail(set.error());
  return Json(nullptr);
}

}  // namespace

PixelPoint corner_position(std::string_view position, const MonitorArea& area, PixelSize window) {
  // For the area (0,0) 1920x1080 and a 300x200 window, left and top are 20, right is
  // 1920-300-20=1600 and bottom is 1080-200-20=860. A window larger than the area gets a right or
  // bottom before the area's start: at 2000 wide, right is -100.
  const std::int64_t left = std::int64_t{area.x} + kMargin;
  const std::int64_t top = std::int64_t{area.y} + kMargin;
  const std::int64_t right = std::int64_t{area.x} + area.width - window.width - kMargin;
  const std::int64_t bottom = std::int64_t{area.y} + area.height - window.height - kMargin;
  if (position == "top-left") return {clamp32(left), clamp32(top)};
  if (position == "top-right") return {clamp32(right), clamp32(top)};
  if (position == "bottom-left") return {clamp32(left), clamp32(bottom)};
  return {clamp32(right), clamp32(bottom)};
}

std::vector<InPlaceCommand> overlay_commands() {
  // These names must keep within the dispatcher's limits of 5 to 32 characters; the longest here
  // has 24.
  return {
      {"show_overlay", show_overlay},
      {"hide_overlay", hide_overlay},
      {"toggle_overlay", toggle_overlay},
      {"set_overlay_clickthrough", set_overlay_clickthrough},
  };
}

}  // namespace vornel
