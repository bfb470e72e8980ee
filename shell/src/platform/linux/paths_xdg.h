#pragma once
#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace vornel {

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

}  // namespace vornel
