// The real shell with the real client, opened at the page VORNEL_START_PAGE names ("register"),
// for screenshots of each page in the shell.
#include <cstdlib>

#include "embedded_web_assets.h"
#include "main/run_shell.h"

int main(int argc, char** argv) {
  const char* page = std::getenv("VORNEL_START_PAGE");
  vornel::ShellOptions options;
  options.main_path = page ? page : "";
  return vornel::run_shell(argc, argv, vornel::embedded_web_assets(), options);
}
