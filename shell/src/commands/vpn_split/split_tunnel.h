#pragma once
// Split tunnelling per application. This build does not route per application: the commands
// answer fixed errors or neutral records so the web client calls one command set everywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "command/command.h"

namespace vornel {

struct DesktopApp {
  std::string id;
  std::string name;
  std::string exec;
  std::string icon;
  std::optional<std::string> comment;
};

struct SplitStatus {
  bool routing_active = false;
  std::uint32_t tunneled_process_count = 0;
};

void to_json(Json& json, const DesktopApp& app);
void to_json(Json& json, const SplitStatus& status);

std::vector<TaskCommand> split_tunnel_commands();

}  // namespace vornel
