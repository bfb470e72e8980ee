/*
 * Builds one shared table over the embedded text on first call.
 */
#include "activity/game_table.h"

namespace vornel {

LazyGameTable& builtin_game_table() {
  static LazyGameTable table(embedded_game_table_text());
  return table;
}

}  // namespace vornel
