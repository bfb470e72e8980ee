#pragma once
// What a tunnel configuration may hold before it is handed to the tunnel tool, which runs as root.
#include <cstddef>
#include <string_view>

#include "base/result.h"

namespace vornel {

// Far above any configuration the VPN service hands out.
inline constexpr std::size_t kMaxTunnelConfigBytes = 1 << 20;

// Only [Interface] and [Peer] with the plain WireGuard keys; hook lines such as PostUp would run
// as root, so anything else is refused with a text that names it.
Result<void> check_tunnel_config(std::string_view config);

}  // namespace vornel
