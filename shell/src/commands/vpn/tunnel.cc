#include "commands/vpn/tunnel.h"

#include <array>

#include <fmt/core.h>

#include "base/files.h"
#include "base/text.h"
#include "commands/vpn/config_check.h"
#include "commands/vpn/vpn_log.h"
#include "command/args.h"
#include "commands/vpn/vpn_state.h"
#include "platform/network.h"
#include "platform/paths.h"

namespace vornel {

namespace {

// Long enough for the user to answer the password prompt of the elevation; wg-quick itself takes
// seconds. Shutdown ends the wait earlier.
constexpr std::chrono::minutes kElevatedToolDeadline{5};
constexpr std::chrono::seconds kHelpDeadline{10};

constexpr std::string_view kInstallHint =
    "WireGuard isn't installed. Install it with your distribution's package manager, for example "
    "`sudo apt install wireguard-tools`.";

std::string render_flag(std::optional<bool> flag) {
  if (!flag) return "None";
  return *flag ? "Some(true)" : "Some(false)";
}

std::string path_text(const std::filesystem::path& path) { return decode_utf8_lossy(path.native()); }

// Run as root by pkexec, which passes standard input through and closes every other descriptor.
// Root never opens a path of the user's: the checked text arrives on standard input and goes into
// a fresh root-only folder, under the name wg-quick takes the interface's name from. $1 is "up" or
// "down", $2 the tunnel tool's absolute path; the script's own tools are named by path too, so
// nothing is looked up through a search path. Nothing from outside is spliced into this text.
constexpr std::string_view kRootScript =
    "umask 077\n"
    "dir=$(/bin/mktemp -d) || exit 1\n"
    "trap '/bin/rm -rf -- \"$dir\"; exit 129' HUP INT TERM\n"
    "/bin/cat > \"$dir/vornel-vpn.conf\" && \"$2\" \"$1\" \"$dir/vornel-vpn.conf\"\n"
    "status=$?\n"
    "/bin/rm -rf -- \"$dir\"\n"
    "trap - HUP INT TERM\n"
    // A tool that a signal ended ends the script the same way, so the caller sees no exit code.
    "[ \"$status\" -le 128 ] || kill -s \"$(kill -l \"$status\")\" \"$$\"\n"
    "exit \"$status\"\n";

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::optional<std::filesystem::path> active_path(VpnState& state) {
  std::lock_guard lock(state.active_conf_path_mutex);
  return state.active_conf_path;
}

// The tool reads exactly these bytes, whatever happens to the file meanwhile (a password prompt
// can take minutes).
Result<ProcessOutput> run_wg_quick(TaskServices& services, std::string_view verb, std::string_view config) {
  auto tool = services.processes.find_tool("wg-quick");
  if (!tool) return fail(tool.error());
  return services.processes.run(
      "pkexec", {"/bin/sh", "-c", std::string(kRootScript), std::string(kTunnelName), std::string(verb), tool->native()},
      kElevatedToolDeadline, config);
}

// The file's bytes, refused unless it is the user's own regular file and still passes the check.
Result<std::string> read_tunnel_file(const std::filesystem::path& path) {
  auto text = read_own_file(path, kMaxTunnelConfigBytes);
  if (!text) return text;
  if (auto checked = check_tunnel_config(*text); !checked) return fail(checked.error());
  return text;
}

std::string start_failure(const ProcessOutput& output) {
  const std::string_view out = trim_whitespace(output.stdout_text);
  return fmt::format("Tunnel start failed (exit {}): {}{}", render_exit_code(output.exit_code),
                     trim_whitespace(output.stderr_text), out.empty() ? std::string() : "\n" + std::string(out));
}

// Runs "wg-quick down" on the file's text and applies the stop rule; the error texts are those of `vpn_stop`.
Result<void> bring_down(TaskServices& services, const std::filesystem::path& path) {
  auto text = read_tunnel_file(path);
  if (!text) return fail(fmt::format("Failed to invoke pkexec wg-quick down: {}", text.error()));
  auto down = run_wg_quick(services, "down", *text);
  if (!down) return fail(fmt::format("Failed to invoke pkexec wg-quick down: {}", down.error()));
  if (stop_counts_as_done(*down, tunnel_interface_exists(services.interfaces))) return {};
  return fail(fmt::format("Tunnel stop failed (exit {}): {}", render_exit_code(down->exit_code),
                          trim_whitespace(down->stderr_text)));
}

// A tunnel that is up runs from this file; `text` is what the file held for it, when readable.
struct LiveTunnel {
  bool up = false;
  std::optional<std::string> text;
};

LiveTunnel live_tunnel(TaskServices& services, const std::filesystem::path& path) {
  LiveTunnel live;
  live.up = active_path(services.vpn) == path || tunnel_interface_exists(services.interfaces);
  if (!live.up) return live;
  if (auto text = read_own_file(path, kMaxTunnelConfigBytes)) live.text = std::move(*text);
  return live;
}

// After a failed start: no tunnel, no file; a tunnel that is up gets its own text back. Should
// that fail, the new text stays, which "wg-quick down" can use all the same.
void settle_failed_start(const std::filesystem::path& path, const LiveTunnel& live) {
  if (!live.up) return remove_quietly(path);
  if (live.text) (void)replace_file_durably(path, *live.text, 0600);
}

Result<void> write_tunnel_file(const std::filesystem::path& path, std::string_view config) {
  if (auto own = check_own_file_or_absent(path); !own) return own;
  return replace_file_durably(path, config, 0600);
}

Result<Json> vpn_start(const Json& args, TaskServices& services) {
  auto config = required_arg<std::string>(args, "vpn_start", "config");
  if (!config) return fail(config.error());
  auto split = optional_arg<bool>(args, "vpn_start", "splitTunnelEnabled");
  if (!split) return fail(split.error());
  std::lock_guard serial(services.vpn.lifecycle_mutex);
  Paths& paths = services.paths;
  vpn_log(paths, kVpnLogSeparator);
  vpn_log(paths, fmt::format("vpn_start: invoked, conf len={} splitTunnel={}", config->size(), render_flag(*split)));
  if (trim_whitespace(*config).empty()) {
    vpn_log(paths, "vpn_start: empty config, returning error");
    return fail("Empty WireGuard config");
  }
  services.vpn.cancel_requested.store(false, std::memory_order_relaxed);
  vpn_log(paths, "vpn_start: cancel flag reset");
  // The AllowedIPs rewrite is not applied here: wg-quick on Linux sends a default route through
  // its own policy rules, while the two halves loop whenever the endpoint sits behind a gateway.
  if (auto checked = check_tunnel_config(*config); !checked) return fail(checked.error());
  auto path = config_tempfile_path(services.paths);
  if (!path) return fail(path.error());
  vpn_log(paths, fmt::format("vpn_start: conf path = {}", path_text(*path)));
  const LiveTunnel live = live_tunnel(services, *path);
  if (auto written = write_tunnel_file(*path, *config); !written) {
    return fail(fmt::format("Failed to write tunnel config: {}", written.error()));
  }
  vpn_log(paths, "vpn_start: conf file written");
  auto up = run_wg_quick(services, "up", *config);
  if (!up) return fail(fmt::format("Failed to invoke pkexec wg-quick: {}", up.error()));
  if (up->exit_code == 0) {
    std::lock_guard lock(services.vpn.active_conf_path_mutex);
    services.vpn.active_conf_path = *path;
    return Json(nullptr);
  }
  settle_failed_start(*path, live);
  return fail(start_failure(*up));
}

Result<Json> vpn_stop(const Json&, TaskServices& services) {
  std::lock_guard serial(services.vpn.lifecycle_mutex);
  Paths& paths = services.paths;
  vpn_log(paths, kVpnLogSeparator);
  vpn_log(paths, "vpn_stop: invoked");
  const auto path = active_path(services.vpn);
  if (!path) {
    vpn_log(paths, "vpn_stop: no active_conf_path \u2192 idle, returning Ok");
    return Json(nullptr);
  }
  vpn_log(paths, fmt::format("vpn_stop: active_conf_path = {}", path_text(*path)));
  if (auto down = bring_down(services, *path); !down) return fail(down.error());
  {
    std::lock_guard lock(services.vpn.active_conf_path_mutex);
    services.vpn.active_conf_path.reset();
  }
  remove_quietly(*path);
  return Json(nullptr);
}

Result<Json> vpn_status(const Json&, TaskServices& services) {
  bool connected = false;
  {
    std::lock_guard lock(services.vpn.active_conf_path_mutex);
    connected = services.vpn.active_conf_path.has_value();
  }
  return Json{{"status", connected ? "connected" : "idle"}, {"tunnel_name", kTunnelName}};
}

Result<Json> vpn_check_available(const Json&, TaskServices& services) {
  const bool available = services.processes.run("wg-quick", {"--help"}, kHelpDeadline).ok();
  return Json{{"available", available}, {"install_hint", available ? "" : kInstallHint}, {"platform", "linux"}};
}

Result<Json> vpn_cancel_connect(const Json&, TaskServices& services) {
  Paths& paths = services.paths;
  vpn_log(paths, kVpnLogSeparator);
  vpn_log(paths, "vpn_cancel_connect: invoked");
  services.vpn.cancel_requested.store(true, std::memory_order_relaxed);
  vpn_log(paths, "vpn_cancel_connect: cancel flag set");
  vpn_log(paths, "vpn_cancel_connect: returning Ok");
  return Json(nullptr);
}

Result<Json> vpn_check_stale(const Json&, TaskServices& services) {
  if (tunnel_interface_exists(services.interfaces)) return Json(true);
  auto path = config_tempfile_path(services.paths);
  std::error_code ec;
  return Json(path && std::filesystem::exists(*path, ec));
}

Result<Json> vpn_can_reconnect_silently(const Json&, TaskServices&) { return Json(true); }

// A leftover interface keeps its routes and rules until the tool takes it down, so it goes first.
Result<Json> vpn_cleanup_stale(const Json&, TaskServices& services) {
  std::lock_guard serial(services.vpn.lifecycle_mutex);
  auto path = config_tempfile_path(services.paths);
  if (!path) return Json(nullptr);
  if (tunnel_interface_exists(services.interfaces)) {
    if (auto down = bring_down(services, *path); !down) return fail(down.error());
  }
  remove_quietly(*path);
  return Json(nullptr);
}

}  // namespace

Result<std::filesystem::path> config_tempfile_path(Paths& paths) {
  auto dir = paths.config_dir();
  if (!dir) return fail(fmt::format("No app config dir: {}", dir.error()));
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return fail(fmt::format("Failed to create config dir: {}", os_error_text(ec.value())));
  return *dir / fmt::format("{}.conf", kTunnelName);
}

std::string render_exit_code(std::optional<int> code) {
  return code ? fmt::format("Some({})", *code) : std::string("None");
}

bool tunnel_interface_exists(NetworkInterfaces& interfaces) { return interfaces.has_interface(kTunnelName); }

bool stop_counts_as_done(const ProcessOutput& output, bool interface_exists) {
  if (output.exit_code == 0) return true;
  // The phrases are ASCII, so ASCII lower-casing finds exactly what Unicode lower-casing would.
  const std::string text = ascii_lowercase(output.stderr_text);
  constexpr std::array<std::string_view, 4> gone = {"not running", "no such", "could not find",
                                                    "is not a wireguard interface"};
  for (auto phrase : gone) {
    if (text.find(phrase) != std::string::npos) return true;
  }
  // wg-quick also says this of a missing configuration file while the interface is still up.
  return text.find("does not exist") != std::string::npos && !interface_exists;
}

std::vector<TaskCommand> tunnel_commands() {
  return {
      {"vpn_start", vpn_start},
      {"vpn_stop", vpn_stop},
      {"vpn_status", vpn_status},
      {"vpn_check_available", vpn_check_available},
      {"vpn_cancel_connect", vpn_cancel_connect},
      {"vpn_check_stale", vpn_check_stale},
      {"vpn_can_reconnect_silently", vpn_can_reconnect_silently},
      {"vpn_cleanup_stale", vpn_cleanup_stale},
  };
}

}  // namespace vornel
