// The real shell with the real client at the VPN page, for the shell suite's VPN tests: the fake
// pkexec and wg-quick of tunnel_tools/ come before the system's tools, so ping stays the real one.
// With VORNEL_VPN_REAL_TUNNEL set only the pass-through pkexec is fake: the real wg-quick runs, in
// the network namespace the test made for it.
#include <cstdlib>

#include "embedded_web_assets.h"
#include "main/run_shell.h"
#include "platform/linux/process_posix.h"

int main(int argc, char** argv) {
  const std::filesystem::path fakes(VORNEL_TUNNEL_TOOLS);
  vornel::ShellOptions options;
  options.main_path = "vpn";
  options.tool_folders = {fakes / "pkexec"};
  if (!std::getenv("VORNEL_VPN_REAL_TUNNEL")) options.tool_folders.push_back(fakes / "wg-quick");
  for (auto& folder : vornel::system_tool_folders()) options.tool_folders.push_back(std::move(folder));
  return vornel::run_shell(argc, argv, vornel::embedded_web_assets(), options);
}
