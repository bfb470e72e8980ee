#pragma once
#include <string>

#include "base/result.h"

namespace vornel {

struct Shell;

// Builds the tray icon once per process; it is never removed.
Result<void> create_tray_icon(Shell& shell);

void on_tray_menu_item(Shell& shell, const std::string& id);

// "show" from the tray: bring the main window back; each step is best effort.
void reveal_main_window(Shell& shell);

}  // namespace vornel
