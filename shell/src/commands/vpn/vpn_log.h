#pragma once
// The tunnel debug log: one "<ms since epoch> <message>" line per traced step.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/paths.h"

namespace vornel {

inline constexpr std::string_view kVpnLogFile = "vornel-vpn-debug.log";
inline constexpr std::string_view kVpnLogSeparator = "=========================================";

// Milliseconds since the Unix epoch, rounded down; 0 for a clock that reads earlier.
std::uint64_t vpn_log_timestamp(std::chrono::system_clock::time_point now);

// Appends one line; never fails and never reports. The line holds no configuration text.
void vpn_log(Paths& paths, std::string_view message);

}  // namespace vornel
