/*
 * Works out the per-user config, web data and log folders by appending the identifier to an XDG
 * base folder. Paths are only computed here, not created.
 */
#include "platform/linux/paths_xdg.h"

#include <cstdlib>

#include <fmt/core.h>

namespace vornel {

Result<std::filesystem::path> xdg_base_dir(const char* variable, const char* home_fallback) {
  // A relative value counts as unset, just like an empty one, and falls through to HOME, which
  // must be absolute too.
  if (const char* value = std::getenv(variable); value && value[0] == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return fail(fmt::format("neither {} nor HOME is set", variable));
  return std::filesystem::path(home) / home_fallback;
}

Result<std::filesystem::path> XdgPaths::config_dir() {
  auto base = xdg_base_dir("XDG_CONFIG_HOME", ".config");
  if (!base) return base;
  return *base / identifier_;
}

Result<std::filesystem::path> XdgPaths::web_data_dir() {
  auto base = xdg_base_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / identifier_;
}

Result<std::filesystem::path> XdgPaths::log_dir() {
  auto base = xdg_base_dir("XDG_STATE_HOME", ".local/state");
  if (!base) return base;
  return *base / identifier_;
}

}  // namespace vornel
