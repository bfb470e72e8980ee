/*
 * Puts the tray icon up and carries out its menu: one entry brings the main window back, the other
 * ends the event loop. The menu callback holds the shell by reference, so the shell must outlive
 * the icon.
 */
#include "main/tray_icon.h"

#include "main/shell.h"

namespace vornel {

Result<void> create_tray_icon(Shell& shell) {
  if (shell.flags.tray_created) return {};
  TraySpec spec;
  spec.icon_rgba = shell.context.default_window_icon;
  spec.icon_size = kIconSize;
  spec.tooltip = "Vornel";
  spec.menu = {{"show", "Show Vornel"}, {"", ""}, {"quit", "Quit"}};
  spec.on_menu_item = [&shell](const std::string& id) { on_tray_menu_item(shell, id); };
  if (auto created = shell.platform.tray.create(spec); !created) return created;
  // Set only after success, so a failed attempt can be repeated later.
  shell.flags.tray_created = true;
  return {};
}

void reveal_main_window(Shell& shell) {
  auto& windows = shell.platform.windows;
  if (!windows.exists("main")) return;
  (void)windows.show("main");
  (void)windows.unminimize("main");
  (void)windows.focus("main");
}

void on_tray_menu_item(Shell& shell, const std::string& id) {
  if (id == "show") {
    reveal_main_window(shell);
  } else if (id == "quit") {
    // Changed in memory only; this branch does not save it.
    shell.flags.close_to_tray = false;
    shell.platform.loop.exit(0);
  }
}

}  // namespace vornel
