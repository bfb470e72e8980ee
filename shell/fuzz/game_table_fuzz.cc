// The game table reader, which builds its map straight from the JSON reader's events.
#include "activity/game_table.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vornel::parse_game_table(vornel::fuzz::as_text(data, size));
  return 0;
}
