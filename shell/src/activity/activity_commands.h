#pragma once
#include <vector>

#include "command/command.h"

namespace vornel {

// Running games and the resource monitor.
std::vector<TaskCommand> activity_commands();

}  // namespace vornel
