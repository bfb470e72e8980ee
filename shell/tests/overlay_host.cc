// The real shell with the real overlay page, its main window a page that the shell suite's driver
// on loopback steers (VORNEL_OVERLAY_DRIVER_QUERY: "driver=<port>").
#include <cstdlib>

#include "main/run_shell.h"
#include "overlay_host_assets.h"

int main(int argc, char** argv) {
  const char* query = std::getenv("VORNEL_OVERLAY_DRIVER_QUERY");
  return vornel::run_shell(argc, argv, vornel::overlay_host_assets(),
                           {.page_console_to_stdout = true, .main_query = query ? query : "", .main_path = {}, .tool_folders = {}});
}
