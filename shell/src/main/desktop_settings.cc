/*
 * Keeps two boolean flags of the shell in a JSON file in the configuration folder. Loading is
 * forgiving: an absent, oversized or malformed file leaves the flags as they were and raises no
 * error. Saving writes both flags afresh and reports what failed.
 */
#include "main/desktop_settings.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/core.h>

#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "main/shell.h"

namespace vornel {

namespace {
constexpr const char* kFileName = "desktop_settings.json";
constexpr std::uintmax_t kMaxSettingsBytes = 1 << 20;
}  // namespace

std::optional<std::filesystem::path> desktop_settings_path(Paths& paths) {
  auto dir = paths.config_dir();
  if (!dir) return std::nullopt;
  return *dir / kFileName;
}

void apply_desktop_settings_text(ShellFlags& flags, std::string_view text) {
  // The last argument turns parse exceptions off, so bad text comes back as a discarded value.
  const Json value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return;
  if (value.is_object()) {
    // Each key is judged alone: with close_to_tray true and start_minimized 1, the first flag is
    // set and the second stays as it was, since 1 is no boolean.
    if (auto it = value.find("close_to_tray"); it != value.end() && it->is_boolean()) flags.close_to_tray = *it;
    if (auto it = value.find("start_minimized"); it != value.end() && it->is_boolean()) flags.start_minimized = *it;
  }
  log_info("[Desktop]", fmt::format("Loaded settings: close_to_tray={}, start_minimized={}", flags.close_to_tray,
                                    flags.start_minimized));
}

void load_desktop_settings(Shell& shell) {
  auto path = desktop_settings_path(shell.platform.paths);
  if (!path) return;
  std::error_code ec;
  // A failed size query ends the load too, which covers a file that does not exist yet.
  if (std::filesystem::file_size(*path, ec) > kMaxSettingsBytes || ec) return;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return;
  apply_desktop_settings_text(shell.flags, text.str());
}

Result<void> save_desktop_settings(Shell& shell) {
  auto path = desktop_settings_path(shell.platform.paths);
  if (!path) return fail("the configuration folder is unknown");
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) return fail(fmt::format("cannot create {}: {}", path->parent_path().string(), os_error_text(ec.value())));
  // The object starts empty, so other keys in the old file do not survive a save.
  Json settings;
  settings["close_to_tray"] = shell.flags.close_to_tray;
  settings["start_minimized"] = shell.flags.start_minimized;
  return replace_file_durably(*path, settings.dump(2), 0644);
}

}  // namespace vornel
