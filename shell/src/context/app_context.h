#pragma once
// The read-only start-up record the shell is built from; nothing of it is read from a file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "context/access_table.h"
#include "context/asset_store.h"
#include "context/window_definition.h"

namespace vornel {

struct Identity {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string description;
  std::string authors;
};

constexpr int kIconSize = 32;
using WindowIcon = std::array<std::uint8_t, kIconSize * kIconSize * 4>;  // RGBA

struct AppContext {
  Identity identity;
  std::vector<WindowDefinition> windows;  // main, overlay
  PackageInfo package;
  AccessTable access;
  WindowIcon default_window_icon{};
  nlohmann::ordered_json plugin_settings;  // "deep-link", "updater"
  AssetStore assets;
};

Result<AppContext> build_app_context(AssetStore assets);

const WindowDefinition* find_window(const AppContext& context, std::string_view label);

}  // namespace vornel
