// The real shell around a page that checks the bridge from inside the web view.
#include "bridge_page_assets.h"
#include "main/run_shell.h"

int main(int argc, char** argv) {
  return vornel::run_shell(argc, argv, vornel::bridge_page_assets(),
                           {.page_console_to_stdout = true, .main_query = {}, .main_path = {}, .tool_folders = {}});
}
