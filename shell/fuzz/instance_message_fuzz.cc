// A later launch's message as the listener reads it, and the links taken from its arguments.
#include "fuzz_input.h"
#include "main/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto message = vornel::decode_instance_message(vornel::fuzz::as_text(data, size));
  if (!message) return 0;
  (void)vornel::deep_links_in(message->args);
  (void)vornel::argument_list_text(message->args);
  return 0;
}
