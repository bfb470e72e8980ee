// The real shell around the gateway test page (the root page of web/dist-probe). The page learns
// the server, the user and the token from its start query, taken from VORNEL_GATEWAY_PROBE_QUERY;
// VORNEL_GATEWAY_PROBE_PAGE opens another page of the same build instead ("markdown/index.html").
#include <cstdlib>

#include "gateway_probe_assets.h"
#include "main/run_shell.h"

int main(int argc, char** argv) {
  const char* query = std::getenv("VORNEL_GATEWAY_PROBE_QUERY");
  const char* page = std::getenv("VORNEL_GATEWAY_PROBE_PAGE");
  return vornel::run_shell(argc, argv, vornel::gateway_probe_assets(),
                           {.page_console_to_stdout = true, .main_query = query ? query : "", .main_path = page ? page : ""});
}
