#pragma once
#include <vector>

#include "main/command.h"

namespace vornel {

// The shell's own small commands: greeting, flags, login item, notification settings, now playing.
std::vector<Command> shell_commands();

}  // namespace vornel
