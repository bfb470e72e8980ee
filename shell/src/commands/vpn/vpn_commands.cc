/*
 * Joins the command lists of the tunnel, ping, split-tunnel and split-engine code into one vector,
 * in that order, without looking for duplicate names.
 */
#include "commands/vpn/vpn_commands.h"

#include "commands/vpn/tunnel.h"
#include "commands/vpn_probe/ping.h"
#include "commands/vpn_probe/split_engine.h"
#include "commands/vpn_split/split_tunnel.h"

namespace vornel {

std::vector<TaskCommand> vpn_commands() {
  std::vector<TaskCommand> all = tunnel_commands();
  for (auto group : {ping_commands(), split_tunnel_commands(), split_engine_commands()}) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

}  // namespace vornel
