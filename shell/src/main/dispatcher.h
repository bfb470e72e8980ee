#pragma once
#include <span>
#include <string_view>

#include "command/command.h"

namespace vornel {

struct Shell;

// Runs on the main thread, inside the page's message handling; may touch windows and the flags.
struct InPlaceCommand {
  std::string_view name;
  std::function<Result<Json>(const Json& args, Shell& shell)> run;
};

struct CommandTable {
  std::span<const InPlaceCommand> in_place;
  std::span<const TaskCommand> tasks;
};

// Every command the pages may call by name, in place or as a task.
CommandTable command_table();

// Returns whether the call was taken; a taken call is answered exactly once, on the main thread,
// unless shutdown begins first. The arguments are moved to a task, never copied.
bool dispatch_command(Shell& shell, std::string_view name, Json args, Reply reply);
bool dispatch_from(const CommandTable& table, Shell& shell, std::string_view name, Json args, Reply reply);

}  // namespace vornel
