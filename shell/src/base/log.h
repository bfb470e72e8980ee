#pragma once
// One line per event, bracketed tag first; failures go to standard error.
#include <string>
#include <string_view>

namespace vornel {

// Control characters in text from outside would let it forge or break log lines.
std::string escape_for_log(std::string_view text);

void log_info(std::string_view tag, std::string_view message);
void log_error(std::string_view tag, std::string_view message);

}  // namespace vornel
