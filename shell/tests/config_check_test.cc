/*
 * Runs check_tunnel_config on whole config texts: one that must pass and a table that must be
 * refused with an exact message. The check works from a list of accepted sections and keys, so
 * anything it doesn't know is refused, and the message names the offending key, section or line.
 */
#include <gtest/gtest.h>

#include "commands/vpn/config_check.h"

namespace vornel {
namespace {

// Covers the looseness that must stay accepted: mixed case in sections and keys, blanks around
// names, CRLF and LF endings, trailing comments, a second peer and a last line without a newline.
// A commented-out PostUp is no key.
TEST(TunnelConfigCheck, AcceptsThePlainKeysWithCommentsAndBlankLines) {
  const std::string config =
      "# from the VPN service\r\n"
      "[Interface]\r\n"
      "PrivateKey = aGVsbG8=\r\n"
      "address = 10.9.0.2/32, fd00::2/128  # both families\r\n"
      "DNS = 10.9.0.1\r\n"
      "MTU = 1420\r\n"
      "ListenPort = 51820\r\n"
      "\r\n"
      "  [peer]  \r\n"
      "PublicKey=d29ybGQ=\r\n"
      "PresharedKey = cHNr\r\n"
      "ALLOWEDIPS = 0.0.0.0/0, ::/0\r\n"
      "Endpoint = vpn.example:51820\r\n"
      "\tPersistentKeepalive = 25\r\n"
      "#PostUp = this is a comment\r\n"
      "[Peer]\n"
      "PublicKey = b3RoZXI=";
  auto checked = check_tunnel_config(config);
  EXPECT_TRUE(checked.ok()) << checked.error();
}

// wg-quick runs the Pre and Post keys as shell commands, and SaveConfig makes it write the file
// back. AllowedIPs2 shows that a known key's name has to match in full.
TEST(TunnelConfigCheck, RefusesWhatTheToolWouldRunOrKeep) {
  struct Case {
    std::string config;
    std::string error;
  };
  // A name is repeated as written unless it is long or unprintable; the no-break space isn't
  // trimmed, so it counts as part of the name. The NUL case passes length 12, the 11 characters of
  // the header and the NUL itself. The last case is a valid comment line, refused for its size
  // alone.
  const Case cases[] = {
      {"[Interface]\nPostUp = iptables -F\n", "WireGuard config key not allowed: PostUp"},
      {"[Interface]\npostup=x\n", "WireGuard config key not allowed: postup"},
      {"[Interface]\nPreUp = x\n", "WireGuard config key not allowed: PreUp"},
      {"[Interface]\nPostDown = x\n", "WireGuard config key not allowed: PostDown"},
      {"[Interface]\nPreDown = x # y\n", "WireGuard config key not allowed: PreDown"},
      {"[Interface]\nSaveConfig = true\n", "WireGuard config key not allowed: SaveConfig"},
      {"[Interface]\nTable = off\n", "WireGuard config key not allowed: Table"},
      {"[Interface]\nFwMark = 1\n", "WireGuard config key not allowed: FwMark"},
      {"[Interface]\nAllowedIPs2 = 0.0.0.0/0\n", "WireGuard config key not allowed: AllowedIPs2"},
      {"[Interface]\n = x\n", "WireGuard config key not allowed: "},
      {"[Interface]\n" + std::string(100, 'K') + " = x\n", "WireGuard config key not allowed: (a long name)"},
      {"[Interface]\n\xc3\xa9 = x\n", "WireGuard config key not allowed: (a name with unprintable characters)"},
      {"[Interface]\n\u00a0PostUp = x\n", "WireGuard config key not allowed: (a name with unprintable characters)"},
      {"[Hooks]\nPostUp = x\n", "WireGuard config has an unsupported section: [Hooks]"},
      {"[Interface\n", "WireGuard config has an unsupported section: [Interface"},
      {"PrivateKey = k\n[Interface]\n", "WireGuard config key PrivateKey stands before any section"},
      {"[Interface]\nPrivateKey k\n", "WireGuard config line 2 is neither a section, a key nor a comment"},
      {"[Interface]\nPrivateKey = \x01\n", "WireGuard config holds control characters"},
      {std::string("[Interface]\0", 12), "WireGuard config holds control characters"},
      {"[Interface]\n" + std::string((1 << 20), '#'), "WireGuard config is too large"},
  };
  for (const auto& c : cases) {
    auto checked = check_tunnel_config(c.config);
    ASSERT_FALSE(checked.ok()) << c.config.substr(0, 40);
    EXPECT_EQ(checked.error(), c.error);
  }
}

}  // namespace
}  // namespace vornel
