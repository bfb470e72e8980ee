// The desktop client: the shell with the web client built into it.
#include "embedded_web_assets.h"
#include "main/run_shell.h"

int main(int argc, char** argv) { return vornel::run_shell(argc, argv, vornel::embedded_web_assets()); }
