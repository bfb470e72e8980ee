// The real shell around the test pages of web/dist-probe: the gateway page at the root, or the page
// VORNEL_GATEWAY_PROBE_PAGE names ("calls/index.html", "markdown/index.html"). The page learns the
// server, the user and the token from its start query, taken from VORNEL_GATEWAY_PROBE_QUERY.
#include <cstdlib>

#include "gateway_probe_assets.h"
#include "main/run_shell.h"

int main(int argc, char** argv) {
  const char* query = std::getenv("VORNEL_GATEWAY_PROBE_QUERY");
  const char* page = std::getenv("VORNEL_GATEWAY_PROBE_PAGE");
  return vornel::run_shell(argc, argv, vornel::gateway_probe_assets(),
                           {.page_console_to_stdout = true,
                            .main_query = query ? query : "",
                            .main_path = page ? page : "",
                            .tool_folders = {}});
}
