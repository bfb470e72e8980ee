/*
 * Finds the command a page named and runs it, either at once on the calling thread or on the
 * thread pool. An in-place command replies before the dispatch returns, while a task's result
 * travels back through the loop and is answered later on the main thread. For an unknown name the
 * reply is not called, and false leaves the answer to the caller.
 */
#include "main/dispatcher.h"

#include <asio/post.hpp>

#include "activity/activity_commands.h"
#include "commands/vpn/vpn_commands.h"
#include "main/overlay_commands.h"
#include "main/shell.h"
#include "main/shell_commands.h"

namespace vornel {

namespace {

// Both bounds are included; a command with a name outside them could stand in a table and still
// not be found.
constexpr std::size_t kShortestName = 5;
constexpr std::size_t kLongestName = 32;

template <class C>
const C* find_in(std::span<const C> commands, std::string_view name) {
  for (const auto& command : commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// The pool thread touches only the task's services, the loop's post and the shutdown flag.
void run_task(const TaskCommand& command, Shell& shell, Json args, Reply reply) {
  AppLoop& loop = shell.platform.loop;
  std::atomic<bool>& shutting_down = shell.shutting_down;
  // The services are gathered here, on the calling thread. The command is captured by reference,
  // so its table entry must outlive the task, as the static lists of command_table do.
  asio::post(shell.runtime, [&command, services = shell.task_services(), &loop, &shutting_down,
                             args = std::move(args), reply = std::move(reply)]() mutable {
    auto result = command.run(args, services);
    loop.post_to_main([&shutting_down, reply = std::move(reply), result = std::move(result)]() mutable {
      // The page may already be gone: nothing is answered once shutdown has begun.
      if (shutting_down.load()) return;
      reply(std::move(result));
    });
  });
}

}  // namespace

CommandTable command_table() {
  // Built on the first call and kept, because the returned spans and running tasks point into the
  // lists.
  static const std::vector<InPlaceCommand> in_place = [] {
    std::vector<InPlaceCommand> all = shell_commands();
    auto overlay = overlay_commands();
    all.insert(all.end(), overlay.begin(), overlay.end());
    return all;
  }();
  static const std::vector<TaskCommand> tasks = [] {
    std::vector<TaskCommand> all = vpn_commands();
    auto activity = activity_commands();
    all.insert(all.end(), activity.begin(), activity.end());
    return all;
  }();
  return {in_place, tasks};
}

bool dispatch_command(Shell& shell, std::string_view name, Json args, Reply reply) {
  return dispatch_from(command_table(), shell, name, std::move(args), std::move(reply));
}

bool dispatch_from(const CommandTable& table, Shell& shell, std::string_view name, Json args, Reply reply) {
  if (name.size() < kShortestName || name.size() > kLongestName) return false;
  // In-place commands are searched first, so a name in both lists runs in place.
  if (const auto* command = find_in(table.in_place, name)) {
    reply(command->run(args, shell));
    return true;
  }
  if (const auto* task = find_in(table.tasks, name)) {
    run_task(*task, shell, std::move(args), std::move(reply));
    return true;
  }
  return false;
}

}  // namespace vornel
