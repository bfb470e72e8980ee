/*
 * Answers the split-tunnel commands with fixed results and keeps no state, so a call to enable
 * does not change what status reports. Handlers that take arguments check them first, then fail or
 * return a neutral record, which the to_json overloads turn into JSON. split_tunnel_commands pairs
 * each handler with the name it is called by.
 */
#include "commands/vpn_split/split_tunnel.h"

#include "command/args.h"

namespace vornel {

namespace {

Result<Json> list_apps(const Json&, TaskServices&) { return Json(std::vector<DesktopApp>{}); }

// The argument is checked before the platform answer, so a call without exec gets the argument
// error instead.
Result<Json> launch(const Json& args, TaskServices&) {
  if (auto exec = required_arg<std::string>(args, "vpn_split_launch", "exec"); !exec) return fail(exec.error());
  return fail("Per-app routing is not yet available on this platform");
}

Result<Json> enable(const Json& args, TaskServices&) {
  auto wg_interface = required_arg<std::string>(args, "vpn_split_enable", "wgInterface");
  if (!wg_interface) return fail(wg_interface.error());
  return fail("Split-tunnel routing is not yet supported on this platform");
}

// Succeeds with null even when enable was not called before, as there is nothing to undo.
Result<Json> disable(const Json&, TaskServices&) { return Json(nullptr); }

Result<Json> status(const Json&, TaskServices&) { return Json(SplitStatus{}); }

Result<Json> resolve_icon(const Json& args, TaskServices&) {
  if (auto name = required_arg<std::string>(args, "vpn_split_resolve_icon", "name"); !name) return fail(name.error());
  auto fallback = optional_arg<std::string>(args, "vpn_split_resolve_icon", "fallbackExec");
  if (!fallback) return fail(fallback.error());
  return Json("");
}

}  // namespace

// The JSON library finds this overload through the namespace of DesktopApp, so it has to stay in
// vornel. An absent comment is written as null, which keeps the same five keys in every record.
void to_json(Json& json, const DesktopApp& app) {
  json = Json{{"id", app.id},
              {"name", app.name},
              {"exec", app.exec},
              {"icon", app.icon},
              {"comment", app.comment ? Json(*app.comment) : Json(nullptr)}};
}

void to_json(Json& json, const SplitStatus& status) {
  json = Json{{"routing_active", status.routing_active}, {"tunneled_process_count", status.tunneled_process_count}};
}

std::vector<TaskCommand> split_tunnel_commands() {
  return {
      {"vpn_split_list_apps", list_apps},
      {"vpn_split_launch", launch},
      {"vpn_split_enable", enable},
      {"vpn_split_disable", disable},
      {"vpn_split_status", status},
      {"vpn_split_resolve_icon", resolve_icon},
  };
}

}  // namespace vornel
