#pragma once
#include <vector>

#include "main/command.h"

namespace vornel {

// Running games and the resource monitor.
std::vector<Command> activity_commands();

}  // namespace vornel
