#pragma once
#include <string_view>

namespace vornel {

struct Shell;

// A close request from the desktop; answers whether the close is cancelled.
bool on_close_requested(Shell& shell, std::string_view window);

// SIGTERM or SIGINT, delivered through the event loop: the same quit as the tray's quit item.
// The tunnel is left as a quit leaves it; the next start finds it stale.
void on_quit_signal(Shell& shell);

}  // namespace vornel
