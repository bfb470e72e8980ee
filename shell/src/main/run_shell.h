#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "context/asset_store.h"

namespace vornel {

struct ShellOptions {
  // Page console lines on standard output: for the end-to-end host only.
  bool page_console_to_stdout = false;
  // Query string for the main window's start address ("a=1&b=2"): for test hosts only.
  std::string main_query;
  // Web path of the main window's start page instead of its definition's ("register"): for test
  // hosts only.
  std::string main_path;
  // Folders the child-process runner finds its tools in instead of the system's: for test hosts
  // only (the fake tunnel tools).
  std::vector<std::filesystem::path> tool_folders;
};

// The whole program from the run time to the end of the event loop; answers the exit status.
int run_shell(int argc, char** argv, AssetStore assets, ShellOptions options = {});

}  // namespace vornel
