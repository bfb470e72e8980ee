#pragma once
#include <vector>

#include "command/command.h"

namespace vornel {

// The 22 tunnel, probe and split commands; every one runs as a task on the run time.
std::vector<TaskCommand> vpn_commands();

}  // namespace vornel
