/*
 * Holds the list of plug-in commands that pages may call and decides on single calls.
 * build_access_table flattens the grants, grouped by plug-in, into full command names and sorts
 * them; build_app_context keeps the result in the start-up record. check_access then searches that
 * list for each call the bridge passes to it, and also looks at the calling window and the page
 * origin. The search relies on the sorted order, so the list must not be changed after it is built
 * without sorting it again.
 */
#include "context/access_table.h"

#include <algorithm>

#include <fmt/core.h>

namespace vornel {

namespace {

// The views point at string literals, which live as long as the program, so nothing here owns
// text.
struct PluginGrant {
  std::string_view plugin;
  std::vector<std::string_view> commands;
};

// Built on the first call and shared afterwards. A grant only lets a command past check_access; it
// still needs a handler, or the bridge answers that it is not supported.
const std::vector<PluginGrant>& grants() {
  static const std::vector<PluginGrant> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
        "version", "shell_version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"deep-link", {"get_current"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "remove", "scope-app-index", "scope-app-recursive", "write_text_file"}},
      {"global-shortcut", {"register", "unregister"}},
      {"http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
        "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
        "set_text", "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
        "register_listener", "remove_active", "request_permission", "show"}},
      {"os", {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"shell", {"execute", "open"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position",
        "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "close", "create", "current_monitor", "cursor_position",
        "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
        "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable",
        "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize",
        "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
        "scene_identifier", "set_always_on_top", "set_focus", "set_fullscreen", "set_ignore_cursor_events",
        "set_position", "set_size", "show", "start_dragging", "theme", "title", "toggle_maximize",
        "unmaximize"}},
  };
  return table;
}

}  // namespace

// Returns a fresh table by value, with its own copies of all strings.
AccessTable build_access_table() {
  AccessTable table;
  for (const auto& grant : grants()) {
    for (auto command : grant.commands) {
      // The name must match what pages send, byte for byte: plug-in "process" with command "exit"
      // becomes "plugin:process|exit".
      table.allowed_commands.push_back(fmt::format("plugin:{}|{}", grant.plugin, command));
    }
  }
  // check_access uses a binary search, which gives wrong answers on an unsorted list. Sorting here
  // means a new grant can be added anywhere in grants().
  std::sort(table.allowed_commands.begin(), table.allowed_commands.end());
  // These are the labels set in window_definitions(); a window added there can call no plug-in
  // command until its label is listed here too.
  table.windows = {"main", "overlay"};
  // The two scope lists are stored as data. check_access compares command names, window and
  // origin, and does not read them.
  table.shell_execute_scope = {"wireguard.exe",
                               "C:\\Program Files\\WireGuard\\wireguard.exe",
                               "C:\\Program Files (x86)\\WireGuard\\wireguard.exe",
                               "wg-quick",
                               "pkexec",
                               "ping",
                               "systemd-run",
                               "ip",
                               "nft",
                               "sc"};
  table.http_scope = {"https://*", "http://localhost:*", "http://127.0.0.1:*"};
  return table;
}

// All three conditions must hold. The error names the command but not the condition that failed,
// so an unlisted command and a listed one sent from another window get the same text.
Result<void> check_access(const AccessTable& table, std::string_view window_label, bool from_app_origin,
                          std::string_view command) {
  // Whole names are compared, case included, so "plugin:event|Listen" is not found although
  // "plugin:event|listen" is.
  const bool listed = std::binary_search(table.allowed_commands.begin(), table.allowed_commands.end(), command);
  const bool window_ok =
      std::find(table.windows.begin(), table.windows.end(), window_label) != table.windows.end();
  if (!listed || !window_ok || !from_app_origin) {
    return fail(fmt::format("Command {} not allowed by ACL", command));
  }
  return {};
}

}  // namespace vornel
