// The real shell with the real client at the VPN page, for the shell suite's VPN test: the fake
// pkexec and wg-quick of tunnel_tools/ come before the system's tools, so ping stays the real one.
#include "embedded_web_assets.h"
#include "main/run_shell.h"
#include "platform/linux/process_posix.h"

int main(int argc, char** argv) {
  vornel::ShellOptions options;
  options.main_path = "vpn";
  options.tool_folders = {std::filesystem::path(VORNEL_TUNNEL_TOOLS) / "pkexec",
                          std::filesystem::path(VORNEL_TUNNEL_TOOLS) / "wg-quick"};
  for (auto& folder : vornel::system_tool_folders()) options.tool_folders.push_back(std::move(folder));
  return vornel::run_shell(argc, argv, vornel::embedded_web_assets(), options);
}
