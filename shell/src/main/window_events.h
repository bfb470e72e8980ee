#pragma once
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "platform/windows.h"

namespace vornel {

struct Shell;

// A close request from the desktop; answers whether the close is cancelled.
bool on_close_requested(Shell& shell, std::string_view window);

// The page's own close button ("handle_close_request"): the same choice as the desktop's close
// button, hide to the tray or end the program.
Result<Json> handle_close_request(const Json& args, Shell& shell);

// The window's size or its maximised or full-screen state changed: its own page hears
// "window://resize" with {width, height} in physical pixels.
void on_window_resized(Shell& shell, std::string_view window, PixelSize size);

// SIGTERM or SIGINT, delivered through the event loop: the same quit as the tray's quit item.
// The tunnel is left as a quit leaves it; the next start finds it stale.
void on_quit_signal(Shell& shell);

}  // namespace vornel
