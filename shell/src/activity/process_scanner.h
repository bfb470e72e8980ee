#pragma once
// Which known games are running: the process list against the built-in game table.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/game_table.h"
#include "base/json.h"

namespace vornel {

struct DetectedGame {
  std::string name;
  std::string exe_name;  // as the system reports it, not lower-cased
  std::string id;
  std::optional<std::string> icon;
};

Json to_json(const DetectedGame& game);

// Launchers, runtimes, installers and crash handlers: never reported, whatever the table says.
bool is_excluded_stem(std::string_view stem);

// One record per display name, in the order of the given raw process names.
std::vector<DetectedGame> detect_games(const std::vector<std::string>& process_names, LazyGameTable& table);

// A fresh snapshot of the processes under the root, matched against the table.
std::vector<DetectedGame> get_running_games(const std::filesystem::path& proc_root, LazyGameTable& table);

}  // namespace vornel
