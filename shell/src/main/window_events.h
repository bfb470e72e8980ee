#pragma once
#include <string_view>

namespace vornel {

struct Shell;

// A close request from the desktop; answers whether the close is cancelled.
bool on_close_requested(Shell& shell, std::string_view window);

}  // namespace vornel
