#pragma once
// Bringing the tunnel up and down through the system's tunnel tool, and what is known about it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "command/command.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace vornel {

// The tunnel's name: the configuration file's stem and, on Linux, the interface's name.
inline constexpr std::string_view kTunnelName = "vornel-vpn";

// <configuration folder>/vornel-vpn.conf; creates the folder when it is missing.
Result<std::filesystem::path> config_tempfile_path(Paths& paths);

// "Some(1)", or "None" for a child that a signal ended.
std::string render_exit_code(std::optional<int> code);

bool tunnel_interface_exists(NetworkInterfaces& interfaces);

// Whether a "wg-quick down" left the tunnel down: exit 0, or a text that says it was not up.
bool stop_counts_as_done(const ProcessOutput& output, bool interface_exists);

std::vector<TaskCommand> tunnel_commands();

}  // namespace vornel
