// The split engine's configuration record, in either of its two forms.
#include "base/json.h"
#include "commands/vpn_probe/split_engine.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vornel::fuzz::as_text(data, size);
  const vornel::Json value = vornel::Json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return 0;
  (void)vornel::read_engine_config(value);
  return 0;
}
