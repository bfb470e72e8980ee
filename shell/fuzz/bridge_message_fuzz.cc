// The bridge's reader of page messages, with the token the seeds carry.
#include "fuzz_input.h"
#include "main/bridge.h"
#include "page_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vornel::read_page_call(vornel::fuzz::as_text(data, size), vornel::fuzz::kToken);
  return 0;
}
