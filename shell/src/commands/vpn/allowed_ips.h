#pragma once
// Replaces each default route of the AllowedIPs lines by its two halves.
#include <string>
#include <string_view>

namespace vornel {

// "0.0.0.0/0" -> "0.0.0.0/1, 128.0.0.0/1", "::/0" -> "::/1, 8000::/1"; other items trimmed.
std::string rewrite_allowed_ip_entry(std::string_view item);

// Every other line passes through; every output line ends with one line feed.
std::string rewrite_allowed_ips_to_disable_killswitch(std::string_view config);

}  // namespace vornel
