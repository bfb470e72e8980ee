#pragma once
#include "base/result.h"

namespace vornel {

struct Shell;

// Runs once when the event loop is ready: settings, tray, update check, styling and showing `main`.
Result<void> run_setup_step(Shell& shell);

}  // namespace vornel
