// The AllowedIPs rewrite: every output line ends with one line feed, whatever the input.
#include <cstdlib>

#include "commands/vpn/allowed_ips.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vornel::fuzz::as_text(data, size);
  const std::string out = vornel::rewrite_allowed_ips_to_disable_killswitch(text);
  if (!out.empty() && out.back() != '\n') std::abort();
  (void)vornel::rewrite_allowed_ip_entry(text);
  return 0;
}
