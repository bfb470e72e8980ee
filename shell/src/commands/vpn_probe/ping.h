#pragma once
// One echo request to a host, answered in whole milliseconds.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "command/command.h"

namespace vornel {

// 1 to 253 bytes of ASCII letters, digits, "-", "." and ":", not starting with "-" (no option).
bool is_valid_ping_host(std::string_view host);

// The first line with "time=" (else "time<") and a number after it; rounded, at least 1.
std::optional<std::uint32_t> parse_ping_rtt(std::string_view output);

std::vector<TaskCommand> ping_commands();

}  // namespace vornel
