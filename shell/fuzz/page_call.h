#pragma once
// A page's call with the given argument text, read by the bridge's own reader.
#include <string>
#include <string_view>

#include "main/bridge.h"

namespace vornel::fuzz {

inline constexpr std::string_view kToken = "fuzztoken";

inline Result<PageCall> page_call_with_args(std::string_view args) {
  std::string message = bridge_message_prefix(kToken);
  message += R"("cmd":"fuzz_command","args":)";
  message += args;
  message += '}';
  return read_page_call(message, kToken);
}

}  // namespace vornel::fuzz
