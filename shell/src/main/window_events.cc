/*
 * Turns close requests, size changes and quit signals into a hidden window, a page event or an
 * exit of the loop. The desktop's close and the page's own close button take the same decision:
 * with close-to-tray off the loop is told to exit, otherwise a tray must be had before main is
 * hidden. A quit signal goes through the tray menu's handler.
 */
#include "main/window_events.h"

#include <fmt/core.h>

#include "base/log.h"
#include "main/event_bus.h"
#include "main/shell.h"
#include "main/tray_icon.h"

namespace vornel {

namespace {

// With close-to-tray on, a close hides main only when the tray exists to bring it back.
bool tray_ready_for_close(Shell& shell) {
  // Asked for at each such close, and before the hide, so a failure is known while the window is
  // still on screen.
  auto tray = create_tray_icon(shell);
  if (tray) return true;
  log_error("[Desktop]",
            fmt::format("Tray create-on-close failed: {} — closing normally to avoid stranding the window", tray.error()));
  shell.platform.loop.exit(0);
  return false;
}

}  // namespace

bool on_close_requested(Shell& shell, std::string_view window) {
  if (window != "main") return false;
  if (!shell.flags.close_to_tray) {
    log_info("[Desktop]", "Main window closed, exiting app");
    shell.platform.loop.exit(0);
    return false;
  }
  if (!tray_ready_for_close(shell)) return false;
  (void)shell.platform.windows.hide("main");
  log_info("[Desktop]", "Window hidden to tray instead of closing");
  return true;
}

Result<Json> handle_close_request(const Json&, Shell& shell) {
  // Null answers each outcome, so the page cannot tell a hide, an exit and a missing main window
  // apart.
  if (!shell.platform.windows.exists("main")) return Json(nullptr);
  if (!shell.flags.close_to_tray) {
    log_info("[Desktop]", "Custom close → exiting app");
    shell.platform.loop.exit(0);
    return Json(nullptr);
  }
  if (!tray_ready_for_close(shell)) return Json(nullptr);
  (void)shell.platform.windows.hide("main");
  log_info("[Desktop]", "Custom close → hidden to tray");
  return Json(nullptr);
}

void on_window_resized(Shell& shell, std::string_view window, PixelSize size) {
  Json payload;
  payload["width"] = size.width;
  payload["height"] = size.height;
  (void)emit_event_to(shell, window, "window://resize", payload);
}

void on_quit_signal(Shell& shell) {
  log_info("[Desktop]", "Quit signal received, exiting app");
  on_tray_menu_item(shell, "quit");
}

}  // namespace vornel
