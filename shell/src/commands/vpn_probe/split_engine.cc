/*
 * Checks the arguments of the split-engine commands that take any, then answers with fixed values:
 * null, false, an empty list or a default status record. The handlers keep nothing between calls,
 * so an accepted configuration does not show up in a later status. A configuration goes through
 * config_arg to read_engine_config, which picks the object or the array reader by JSON type.
 * Errors come back along the same path, and config_arg wraps them as argument errors.
 */
#include "commands/vpn_probe/split_engine.h"

#include <algorithm>

#include <fmt/core.h>

#include "command/args.h"

namespace vornel {

namespace {

constexpr std::string_view kRecord = "struct EngineConfigPayload";

Error type_error(const Json& found, std::string_view expected) { return fail(wrong_type_reason(found, expected)); }

// Nothing is converted: the number 5 is a type error, not "5".
Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return type_error(value, "a string");
  return value.get<std::string>();
}

// The first element that isn't a string ends the read with its error; an empty array gives an
// empty list.
Result<std::vector<std::string>> read_strings(const Json& value) {
  if (!value.is_array()) return type_error(value, "a sequence");
  std::vector<std::string> out;
  for (const auto& element : value) {
    auto text = read_string(element);
    if (!text) return fail(text.error());
    out.push_back(std::move(*text));
  }
  return out;
}

// Members with other names are ignored. Missing fields are looked for only after the loop, so
// {"selected_exes": 5} reports the wrong type of 5, not the missing mode.
Result<EngineConfigPayload> read_object_form(const Json& value) {
  std::vector<std::string> keys;
  for (const auto& member : value.items()) keys.push_back(member.key());
  // Fixes which error wins when both fields are bad: "mode" sorts before "selected_exes", so its
  // error is returned.
  std::sort(keys.begin(), keys.end());
  std::optional<std::string> mode;
  std::optional<std::vector<std::string>> exes;
  for (const auto& key : keys) {
    if (key == "mode") {
      auto read = read_string(value.at(key));
      if (!read) return fail(read.error());
      mode = std::move(*read);
    } else if (key == "selected_exes") {
      auto read = read_strings(value.at(key));
      if (!read) return fail(read.error());
      exes = std::move(*read);
    }
  }
  if (!mode) return fail("missing field `mode`");
  if (!exes) return fail("missing field `selected_exes`");
  return EngineConfigPayload{std::move(*mode), std::move(*exes)};
}

Error length_error(std::size_t length, std::string_view expected) {
  return fail(fmt::format("invalid length {}, expected {}", length, expected));
}

// Elements are read before the length is fully judged, and this order decides the error: [5]
// reports the wrong type of 5, while ["a"] reports length 1.
Result<EngineConfigPayload> read_array_form(const Json& value) {
  const std::string two = fmt::format("{} with 2 elements", kRecord);
  if (value.empty()) return length_error(0, two);
  auto mode = read_string(value[0]);
  if (!mode) return fail(mode.error());
  if (value.size() == 1) return length_error(1, two);
  auto exes = read_strings(value[1]);
  if (!exes) return fail(exes.error());
  // Reached only when the first two elements are good: ["a", [], 7] gives "invalid length 3,
  // expected fewer elements in array".
  if (value.size() > 2) return length_error(value.size(), "fewer elements in array");
  return EngineConfigPayload{std::move(*mode), std::move(*exes)};
}

// The argument error of the command layer, carrying the reader's message.
Result<EngineConfigPayload> config_arg(const Json& args, std::string_view command) {
  if (auto object = check_args_object(args, command); !object) return fail(object.error());
  auto it = args.find("config");
  // Only an absent key counts as missing; an explicit null is found and gets the reader's type
  // error instead.
  if (it == args.end()) return fail(arg_error(command, "config", missing_key_reason(command, "config")));
  auto config = read_engine_config(*it);
  if (!config) return fail(arg_error(command, "config", config.error()));
  return config;
}

// The parsed configuration is dropped; reading it serves only to refuse a malformed one.
Result<Json> engine_start(const Json& args, TaskServices&) {
  if (auto config = config_arg(args, "vpn_split_engine_start"); !config) return fail(config.error());
  return Json(nullptr);
}

Result<Json> engine_update_config(const Json& args, TaskServices&) {
  if (auto config = config_arg(args, "vpn_split_engine_update_config"); !config) return fail(config.error());
  return Json(nullptr);
}

// The argument must be a string, but its text is not parsed as an address here.
Result<Json> engine_engage(const Json& args, TaskServices&) {
  if (auto ip = required_arg<std::string>(args, "vpn_split_engine_engage", "tunnelIpv4"); !ip) return fail(ip.error());
  return Json(nullptr);
}

// The conversion to JSON uses the to_json overload further down, so the answer has the record's
// default values.
Result<Json> engine_status(const Json&, TaskServices&) { return Json(EngineStatusPayload{}); }

Result<Json> engine_stop(const Json&, TaskServices&) { return Json(nullptr); }

Result<Json> engine_recover(const Json&, TaskServices&) { return Json(false); }

Result<Json> engine_query_processes(const Json& args, TaskServices&) {
  auto name = required_arg<std::string>(args, "vpn_split_engine_query_processes", "basename");
  if (!name) return fail(name.error());
  // An empty vector, not null, so the caller gets a JSON array.
  return Json(std::vector<QueryProcessResult>{});
}

// An empty optional becomes null, which keeps its key in the status object instead of leaving it
// out.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// Anything but an object or an array, null included, is a type error that names the record.
Result<EngineConfigPayload> read_engine_config(const Json& value) {
  if (value.is_object()) return read_object_form(value);
  if (value.is_array()) return read_array_form(value);
  return type_error(value, kRecord);
}

void to_json(Json& json, const EngineStatusPayload& status) {
  json = Json{
      {"running", status.running},
      {"packets_seen", status.packets_seen},
      {"packets_bypassed", status.packets_bypassed},
      {"packets_tunneled", status.packets_tunneled},
      {"physical_if_idx", optional_json(status.physical_if_idx)},
      {"physical_if_name", optional_json(status.physical_if_name)},
      {"last_error", optional_json(status.last_error)},
      {"driver_state", optional_json(status.driver_state)},
      {"configured_exes", status.configured_exes},
      {"engaged_tunnel_ipv4", optional_json(status.engaged_tunnel_ipv4)},
      {"engaged_internet_ipv4", optional_json(status.engaged_internet_ipv4)},
      {"last_bypass_paths", status.last_bypass_paths},
  };
}

void to_json(Json& json, const QueryProcessResult& process) {
  json = Json{{"pid", process.pid}, {"split", process.split}, {"driver_image_name", process.driver_image_name}};
}

// Handlers that check arguments repeat their command name as a literal for the error text, so a
// renamed entry must be changed in both places.
std::vector<TaskCommand> split_engine_commands() {
  return {
      {"vpn_split_engine_start", engine_start},
      {"vpn_split_engine_update_config", engine_update_config},
      {"vpn_split_engine_engage", engine_engage},
      {"vpn_split_engine_status", engine_status},
      {"vpn_split_engine_stop", engine_stop},
      {"vpn_split_engine_recover", engine_recover},
      {"vpn_split_engine_query_processes", engine_query_processes},
  };
}

}  // namespace vornel
