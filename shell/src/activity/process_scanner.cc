/*
 * Matches the names of running processes against the game table and returns a record for each
 * distinct game. A scan first collects all names, then decodes and lower-cases each one, tests it
 * without ".exe" against the exclusions and looks up what remains. The table belongs to the caller
 * and is loaded on first use; nothing else is kept from one scan to the next.
 */
#include "activity/process_scanner.h"

#include <array>
#include <unordered_set>

#include <fmt/core.h>

#include "activity/proc_fs.h"
#include "base/text.h"
#include "platform/text_case.h"

namespace vornel {

namespace {

constexpr std::string_view kExe = ".exe";

// The words are lower case and without ".exe" because the stems compared with them have that form;
// an entry with a capital letter would not match. The views point at literals, which live as long
// as the program.
const std::unordered_set<std::string_view>& excluded_process_names() {
  static const std::unordered_set<std::string_view> words = {
      "application", "client",       "default",      "demo",          "dotnet",   "editor",
      "engine",      "game",         "java",         "javaw",         "launch",   "launcher",
      "_launcher",   "main",         "play",         "run",           "settings", "setup",
      "start",       "_start",       "boot",         "update",        "updater",  "installer",
      "uninstall",   "uninstaller",  "helper",       "service",       "services", "host",
      "bootstrap",   "bootstrapper", "loader",       "python",        "pythonw",  "node",
      "electron",    "cmd",          "conhost",      "explorer",      "svchost",  "rundll32",
      "dllhost",     "dwm",          "crashhandler", "crashpad_handler", "crashreporter", "server",
      "tool",        "config",
  };
  return words;
}

constexpr std::array<std::string_view, 7> kExcludedPrefixes = {
    "vcredist", "vc_redist", "dotnetfx", "unitycrashhandler", "ue3redist", "ue4prereq", "ueprereq",
};

bool ends_with_exe(std::string_view lower) { return lower.size() >= kExe.size() && lower.ends_with(kExe); }

}  // namespace

// `icon` is present even when the game has none, as null, so the object has one fixed shape.
Json to_json(const DetectedGame& game) {
  return Json{{"name", game.name},
              {"exe_name", game.exe_name},
              {"id", game.id},
              {"icon", game.icon ? Json(*game.icon) : Json(nullptr)}};
}

// Expects a lower-case stem. The set needs the whole stem to match, so "game" is excluded but
// "gamehub" is not, while the prefixes also catch longer names such as "vcredist_x64".
bool is_excluded_stem(std::string_view stem) {
  if (excluded_process_names().contains(stem)) return true;
  for (std::string_view prefix : kExcludedPrefixes) {
    if (stem.starts_with(prefix)) return true;
  }
  return stem == "oalinst" || stem.find("crashsender") != std::string_view::npos;
}

std::vector<DetectedGame> detect_games(const std::vector<std::string>& process_names, LazyGameTable& table) {
  std::vector<DetectedGame> found;
  std::unordered_set<std::string> reported;
  for (const std::string& raw : process_names) {
    std::string name = decode_utf8_lossy(raw);
    const std::string lower = lowercase_utf8(name);
    // The stem is a view into `lower`, which must stay unchanged while it is in use.
    const std::string_view stem =
        ends_with_exe(lower) ? std::string_view(lower).substr(0, lower.size() - kExe.size()) : lower;
    if (is_excluded_stem(stem)) continue;
    const GameEntry* entry = table.find(lower);
    // A process may run without the suffix its table key has: "foo" is tried as it is, then as
    // "foo.exe".
    if (entry == nullptr && !ends_with_exe(lower)) entry = table.find(fmt::format("{}.exe", lower));
    // The null test must come first, since the insert reads the entry. When two processes map to
    // the same game name, the first one supplies `exe_name`.
    if (entry == nullptr || !reported.insert(entry->name).second) continue;
    found.push_back({entry->name, std::move(name), entry->id, entry->icon});
  }
  return found;
}

std::vector<DetectedGame> get_running_games(const std::filesystem::path& proc_root, LazyGameTable& table) {
  // Load first, so that the first scan's snapshot is not older than its table parse.
  table.get();
  std::vector<std::string> names;
  for (int pid : list_pids(proc_root)) {
    if (auto name = process_name(proc_root, pid)) names.push_back(std::move(*name));
  }
  return detect_games(names, table);
}

}  // namespace vornel
