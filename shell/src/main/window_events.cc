#include "main/window_events.h"

#include <fmt/core.h>

#include "base/log.h"
#include "main/shell.h"
#include "main/tray_icon.h"

namespace vornel {

bool on_close_requested(Shell& shell, std::string_view window) {
  if (window != "main") return false;
  if (!shell.flags.close_to_tray) {
    log_info("[Desktop]", "Main window closed, exiting app");
    shell.platform.loop.exit(0);
    return false;
  }
  if (auto tray = create_tray_icon(shell); !tray) {
    log_error("[Desktop]",
              fmt::format("Tray create-on-close failed: {} — closing normally to avoid stranding the window",
                          tray.error()));
    shell.platform.loop.exit(0);
    return false;
  }
  (void)shell.platform.windows.hide("main");
  log_info("[Desktop]", "Window hidden to tray instead of closing");
  return true;
}

void on_quit_signal(Shell& shell) {
  log_info("[Desktop]", "Quit signal received, exiting app");
  on_tray_menu_item(shell, "quit");
}

}  // namespace vornel
