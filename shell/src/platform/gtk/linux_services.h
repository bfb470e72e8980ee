#pragma once
// The platform ports that need no window: tray, programs, login item, folders.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace vornel {

class AppIndicatorTray final : public TrayPort {
 public:
  // The indicator reads its image from a file: it goes into `icon_dir` (made private), or without
  // one into a fresh folder of an unguessable name in the temporary directory.
  explicit AppIndicatorTray(std::optional<std::filesystem::path> icon_dir) : icon_dir_(std::move(icon_dir)) {}
  Result<void> create(const TraySpec& spec) override;

 private:
  std::optional<std::filesystem::path> icon_dir_;
  TraySpec spec_;
};

class SpawnProcessRunner final : public ProcessRunner {
 public:
  Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
  Result<ProcessOutput> run(const std::string& program, const std::vector<std::string>& args,
                            std::string_view input = {}) override;
};

// An XDG autostart entry, $XDG_CONFIG_HOME/autostart/<id>.desktop.
class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::filesystem::path entry_path, std::string product_name)
      : entry_path_(std::move(entry_path)), product_name_(std::move(product_name)) {}
  Result<bool> is_enabled() override;
  Result<void> set_enabled(bool enabled) override;

 private:
  std::filesystem::path entry_path_;
  std::string product_name_;
};

class XdgPaths final : public Paths {
 public:
  explicit XdgPaths(std::string identifier) : identifier_(std::move(identifier)) {}
  Result<std::filesystem::path> config_dir() override;
  Result<std::filesystem::path> web_data_dir() override;
  // $XDG_STATE_HOME/<id>, or ~/.local/state/<id>: under the user's home, never a shared /tmp.
  Result<std::filesystem::path> log_dir() override;

 private:
  std::string identifier_;
};

// $XDG_CONFIG_HOME, or ~/.config; the same rule for data and runtime folders.
Result<std::filesystem::path> xdg_base_dir(const char* variable, const char* home_fallback);

// The desktop-entry `Exec=` value for a program path, quoted so spaces and specials survive.
Result<std::string> desktop_entry_exec(const std::filesystem::path& program);

}  // namespace vornel
