// The check that stands between a page's tunnel configuration and the tool that runs it as root.
#include "commands/vpn/config_check.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vornel::check_tunnel_config(vornel::fuzz::as_text(data, size));
  return 0;
}
