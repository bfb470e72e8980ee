#pragma once
#include <vector>

#include "main/dispatcher.h"

namespace vornel {

// The shell's own small commands: greeting, flags, login item, notification settings, now playing.
std::vector<InPlaceCommand> shell_commands();

}  // namespace vornel
