#pragma once
// The plug-in commands ("plugin:<plug-in>|<command>") pages may call, and from where.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vornel {

struct AccessTable {
  std::vector<std::string> allowed_commands;  // sorted
  std::vector<std::string> windows;           // labels allowed to call them
  std::vector<std::string> shell_execute_scope;
  std::vector<std::string> http_scope;
};

AccessTable build_access_table();

// Refuses a command outside the table, from another window, or from a page not of the app origin.
Result<void> check_access(const AccessTable& table, std::string_view window_label, bool from_app_origin,
                          std::string_view command);

}  // namespace vornel
