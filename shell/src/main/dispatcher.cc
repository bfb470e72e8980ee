#include "main/dispatcher.h"

#include <asio/post.hpp>

#include "activity/activity_commands.h"
#include "commands/vpn/vpn_commands.h"
#include "main/shell.h"
#include "main/shell_commands.h"

namespace vornel {

namespace {
constexpr std::size_t kShortestName = 5;
constexpr std::size_t kLongestName = 32;
}  // namespace

std::span<const Command> command_table() {
  static const std::vector<Command> table = [] {
    std::vector<Command> all;
    auto add = [&all](std::vector<Command> group) { all.insert(all.end(), group.begin(), group.end()); };
    add(shell_commands());
    add(vpn_commands());
    add(activity_commands());
    return all;
  }();
  return table;
}

const Command* find_command(std::span<const Command> table, std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const auto& command : table) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool dispatch_command(Shell& shell, std::string_view name, Json args, Reply reply) {
  return dispatch_from(command_table(), shell, name, std::move(args), std::move(reply));
}

bool dispatch_from(std::span<const Command> table, Shell& shell, std::string_view name, Json args, Reply reply) {
  const Command* command = find_command(table, name);
  if (command == nullptr) return false;
  if (command->runs == Runs::InPlace) {
    reply(command->run(args, shell));
    return true;
  }
  asio::post(shell.runtime, [command, args = std::move(args), reply = std::move(reply), &shell]() mutable {
    auto result = command->run(args, shell);
    shell.platform.loop.post_to_main(
        [reply = std::move(reply), result = std::move(result)]() mutable { reply(std::move(result)); });
  });
  return true;
}

}  // namespace vornel
