#pragma once
// The built-in table of games: executable file name (lower case) -> what the game is.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"

namespace vornel {

struct GameEntry {
  std::string name;
  std::string id;  // decimal digits, kept as text
  std::optional<std::string> icon;
};

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

using GameMap = std::unordered_map<std::string, GameEntry, KeyHash, std::equal_to<>>;

// Reads a whole table text. A row value is {"name", "id", "icon"?} or [name, id, icon]; one bad row
// fails the whole text.
Result<GameMap> parse_game_table(std::string_view text);

// Parsed on first use, once; a text that fails to parse gives an empty table for good, nothing is
// logged or shown, and the reader's error is kept for `load_error`.
class LazyGameTable {
 public:
  explicit LazyGameTable(std::string_view text) : text_(text) {}

  const GameMap& get();
  const GameEntry* find(std::string_view key);
  bool loaded() const { return loads_.load() > 0; }
  int loads() const { return loads_.load(); }
  // Why the load failed (loading first when it has not run); empty after a load that succeeded.
  const std::string& load_error();

 private:
  std::string_view text_;
  std::once_flag once_;
  GameMap map_;
  std::string load_error_;
  std::atomic<int> loads_{0};
};

// The text compiled into the program.
std::string_view embedded_game_table_text();

LazyGameTable& builtin_game_table();

}  // namespace vornel
