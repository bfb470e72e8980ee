// The split engine's configuration record, in either of its two forms.
#include "base/json.h"
#include "commands/vpn_probe/split_engine.h"
#include "fuzz_input.h"
#include "page_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vornel::fuzz::as_text(data, size);
  // Arguments reach the commands through the bridge's reader, as a page sends them.
  const auto call = vornel::fuzz::page_call_with_args(text);
  if (!call) return 0;
  const vornel::Json& value = call->args;
  (void)vornel::read_engine_config(value);
  return 0;
}
