// The ping output parser and the host rule that keeps options off ping's command line.
#include <cstdlib>

#include "commands/vpn_probe/ping.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vornel::fuzz::as_text(data, size);
  if (auto rtt = vornel::parse_ping_rtt(text); rtt && *rtt == 0) std::abort();
  if (vornel::is_valid_ping_host(text) && (text.empty() || text.front() == '-' || text.size() > 253)) std::abort();
  return 0;
}
