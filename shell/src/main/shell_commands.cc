/*
 * Answers small page commands directly against the Shell: a handler takes JSON arguments, acts on
 * the shell's flags or the platform, and returns JSON or an error text. The close-to-tray and
 * start-minimized setters both go through save_flag, which keeps memory and the saved settings in
 * step. Autostart has no flag here; its state is asked of the platform on each call.
 * shell_commands pairs the handlers with their command names. Nothing is locked, because only the
 * main thread touches a Shell.
 */
#include "main/shell_commands.h"

#include <cstdlib>
#include <string>

#include <fmt/core.h>

#include "base/log.h"
#include "command/args.h"
#include "main/desktop_settings.h"
#include "main/shell.h"
#include "main/tray_icon.h"
#include "main/window_events.h"

namespace vornel {

namespace {

Result<Json> greet(const Json& args, Shell&) {
  auto name = required_arg<std::string>(args, "greet", "name");
  if (!name) return fail(name.error());
  return Json(fmt::format("Hello, {}! You've been greeted from the native shell.", *name));
}

// Sets one flag and saves both; a failed save puts the old value back and is the command's error.
Result<void> save_flag(Shell& shell, bool& flag, bool value, std::string_view setting) {
  const bool previous = flag;
  // The save is given only the shell, so the new value has to be in the flag before the call; that
  // is why a failure needs the old value kept for putting back.
  flag = value;
  if (auto saved = save_desktop_settings(shell); !saved) {
    flag = previous;
    return fail(fmt::format("Couldn't save the {} setting: {}", setting, saved.error()));
  }
  return {};
}

Result<Json> set_start_minimized(const Json& args, Shell& shell) {
  auto enabled = required_arg<bool>(args, "set_start_minimized", "enabled");
  if (!enabled) return fail(enabled.error());
  if (auto saved = save_flag(shell, shell.flags.start_minimized, *enabled, "start-minimized"); !saved) {
    return fail(saved.error());
  }
  log_info("[Desktop]", fmt::format("Start minimized set to: {}", *enabled));
  return Json(nullptr);
}

// A tray that cannot be built turns the setting back off: on, it would hide main for good.
Result<Json> set_close_to_tray(const Json& args, Shell& shell) {
  auto enabled = required_arg<bool>(args, "set_close_to_tray", "enabled");
  if (!enabled) return fail(enabled.error());
  if (*enabled) {
    // The tray comes before the flag is changed, so the setting is not switched on without an icon
    // to bring the window back. Enabling twice is harmless, since create_tray_icon returns at once
    // when the icon exists. Disabling skips this block and leaves an existing icon in place.
    if (auto tray = create_tray_icon(shell); !tray) {
      log_error("[Desktop]", fmt::format("Failed to create tray icon on enable: {}", tray.error()));
      // Written directly and not through save_flag, which would restore the old value if the save
      // failed; here the flag must end up off either way. A failed save is only logged, and the
      // caller gets the tray error.
      shell.flags.close_to_tray = false;
      if (auto saved = save_desktop_settings(shell); !saved) {
        log_error("[Desktop]", fmt::format("Couldn't save the close-to-tray setting: {}", saved.error()));
      }
      return fail(fmt::format("Couldn't create the tray icon: {}", tray.error()));
    }
  }
  if (auto saved = save_flag(shell, shell.flags.close_to_tray, *enabled, "close-to-tray"); !saved) {
    return fail(saved.error());
  }
  log_info("[Desktop]", fmt::format("Close to tray set to: {}", *enabled));
  if (*enabled) log_info("[Desktop]", "Tray icon ensured (close_to_tray enabled at runtime)");
  return Json(nullptr);
}

Result<Json> get_autostart_enabled(const Json&, Shell& shell) {
  auto enabled = shell.platform.autostart.is_enabled();
  if (!enabled) return fail(enabled.error());
  return Json(*enabled);
}

Result<Json> set_autostart_enabled(const Json& args, Shell& shell) {
  auto enabled = required_arg<bool>(args, "set_autostart_enabled", "enabled");
  if (!enabled) return fail(enabled.error());
  if (auto set = shell.platform.autostart.set_enabled(*enabled); !set) return fail(set.error());
  return Json(nullptr);
}

struct SettingsOpener {
  std::string_view desktop;  // a name in XDG_CURRENT_DESKTOP
  std::string_view program;
  std::vector<std::string> args;
};

// Checked in this order, and the first desktop found in the variable decides.
const std::vector<SettingsOpener>& settings_openers() {
  static const std::vector<SettingsOpener> openers = {
      {"GNOME", "gnome-control-center", {"notifications"}},
      {"Unity", "gnome-control-center", {"notifications"}},
      {"KDE", "systemsettings", {"kcm_notifications"}},
  };
  return openers;
}

Result<Json> open_notification_settings(const Json&, Shell& shell) {
  const char* current = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string desktops = current ? current : "";
  for (const auto& opener : settings_openers()) {
    // The variable is a colon-separated list, e.g. "ubuntu:GNOME".
    const std::string wrapped = ":" + desktops + ":";
    // The colons on both sides make this a whole-name match: "ubuntu:GNOME" becomes
    // ":ubuntu:GNOME:", which contains ":GNOME:", while "GNOME-Classic" alone does not match. An
    // unset variable becomes "::" and matches no entry.
    if (wrapped.find(fmt::format(":{}:", opener.desktop)) == std::string::npos) continue;
    // Answers whether the program could be started; a failed start gives false, not an error, and
    // later entries are not tried.
    return Json(shell.platform.processes.spawn_detached(std::string(opener.program), opener.args).ok());
  }
  return Json(false);
}

}  // namespace

std::vector<InPlaceCommand> shell_commands() {
  return {
      {"greet", greet},
      {"get_close_to_tray", [](const Json&, Shell& s) { return Result<Json>(s.flags.close_to_tray); }},
      {"get_start_minimized",
       [](const Json&, Shell& s) { return Result<Json>(s.flags.start_minimized); }},
      {"set_start_minimized", set_start_minimized},
      {"set_close_to_tray", set_close_to_tray},
      {"handle_close_request", handle_close_request},
      {"get_autostart_enabled", get_autostart_enabled},
      {"set_autostart_enabled", set_autostart_enabled},
      {"open_notification_settings", open_notification_settings},
      {"get_spotify_track", [](const Json&, Shell&) { return Result<Json>(Json(nullptr)); }},
  };
}

}  // namespace vornel
