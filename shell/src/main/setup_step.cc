#include "main/setup_step.h"

#include <fmt/core.h>

#include "base/log.h"
#include "main/desktop_settings.h"
#include "main/shell.h"
#include "main/tray_icon.h"
#include "main/update_check.h"

namespace vornel {

Result<void> run_setup_step(Shell& shell) {
  load_desktop_settings(shell);

  if (shell.flags.close_to_tray) {
    // Not fatal: the setting is saved before the tray is known to work, so failing here would
    // keep the program from ever starting again.
    if (auto tray = create_tray_icon(shell); tray) {
      log_info("[Desktop]", "Tray icon created (close_to_tray is enabled)");
    } else {
      log_error("[Desktop]", fmt::format("Failed to create tray icon: {}", tray.error()));
    }
  }

  start_update_check(shell);

  auto& windows = shell.platform.windows;
  if (!windows.exists("main")) {
    log_error("[Setup]", "Main window not found for styling");
    return {};
  }
  (void)windows.show("main");
  if (shell.flags.start_minimized) {
    (void)windows.minimize("main");
    log_info("[Desktop]", "Started minimized");
  }
  return {};
}

}  // namespace vornel
