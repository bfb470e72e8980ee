// The dispatcher's argument reader: each kind of argument, required and optional, from any JSON.
#include <string>

#include "base/json.h"
#include "fuzz_input.h"
#include "page_call.h"
#include "command/args.h"

namespace {

template <class T>
void read_every_way(const vornel::Json& args, std::string_view key) {
  (void)vornel::required_arg<T>(args, "fuzz_command", key);
  (void)vornel::optional_arg<T>(args, "fuzz_command", key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vornel::fuzz::as_text(data, size);
  // Arguments reach the commands through the bridge's reader, as a page sends them.
  const auto call = vornel::fuzz::page_call_with_args(text);
  if (!call) return 0;
  const vornel::Json& args = call->args;
  for (std::string_view key : {"enabled", "host", "config", ""}) {
    read_every_way<bool>(args, key);
    read_every_way<std::string>(args, key);
    read_every_way<vornel::Json>(args, key);
  }
  (void)vornel::describe_json_value(args);
  return 0;
}
