// The dispatcher's argument reader: each kind of argument, required and optional, from any JSON.
#include <string>

#include "base/json.h"
#include "fuzz_input.h"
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
  const vornel::Json args = vornel::Json::parse(text.begin(), text.end(), nullptr, false);
  if (args.is_discarded()) return 0;
  for (std::string_view key : {"enabled", "host", "config", ""}) {
    read_every_way<bool>(args, key);
    read_every_way<std::string>(args, key);
    read_every_way<vornel::Json>(args, key);
  }
  (void)vornel::describe_json_value(args);
  return 0;
}
