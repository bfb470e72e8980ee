// The real shell around a page that reports what reaches it of the window: contextmenu events,
// its theme colour. Its start query comes from VORNEL_WINDOW_PAGE_QUERY.
#include <cstdlib>

#include "main/run_shell.h"
#include "window_page_assets.h"

int main(int argc, char** argv) {
  const char* query = std::getenv("VORNEL_WINDOW_PAGE_QUERY");
  return vornel::run_shell(argc, argv, vornel::window_page_assets(),
                           {.page_console_to_stdout = true, .main_query = query ? query : "", .main_path = {}, .tool_folders = {}});
}
