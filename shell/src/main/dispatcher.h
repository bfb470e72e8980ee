#pragma once
#include <span>
#include <string_view>

#include "main/command.h"

namespace vornel {

// Every command the pages may call by name, in place or as a task.
std::span<const Command> command_table();

const Command* find_command(std::span<const Command> table, std::string_view name);

// Returns whether the call was taken; a taken call is answered exactly once. The arguments are
// moved to a task, never copied.
bool dispatch_command(Shell& shell, std::string_view name, Json args, Reply reply);
bool dispatch_from(std::span<const Command> table, Shell& shell, std::string_view name, Json args, Reply reply);

}  // namespace vornel
