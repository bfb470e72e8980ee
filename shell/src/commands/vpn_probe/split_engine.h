#pragma once
// The per-application routing engine's commands and records. This build routes nothing per
// application: the commands read their arguments and answer neutral values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "command/command.h"

namespace vornel {

struct EngineConfigPayload {
  std::string mode;
  std::vector<std::string> selected_exes;
};

struct EngineStatusPayload {
  bool running = false;
  std::uint64_t packets_seen = 0;
  std::uint64_t packets_bypassed = 0;
  std::uint64_t packets_tunneled = 0;
  std::optional<std::uint32_t> physical_if_idx;
  std::optional<std::string> physical_if_name;
  std::optional<std::string> last_error;
  std::optional<std::string> driver_state;
  std::uint64_t configured_exes = 0;
  std::optional<std::string> engaged_tunnel_ipv4;
  std::optional<std::string> engaged_internet_ipv4;
  std::vector<std::string> last_bypass_paths;
};

struct QueryProcessResult {
  std::uint32_t pid = 0;
  bool split = false;
  std::string driver_image_name;
};

// Reads the object form (members in ascending key order) or the two-element array form; the
// error is the reader's message, e.g. "missing field `mode`".
Result<EngineConfigPayload> read_engine_config(const Json& value);

void to_json(Json& json, const EngineStatusPayload& status);
void to_json(Json& json, const QueryProcessResult& process);

std::vector<TaskCommand> split_engine_commands();

}  // namespace vornel
