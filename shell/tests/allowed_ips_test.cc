#include <gtest/gtest.h>

#include "commands/vpn/allowed_ips.h"

namespace vornel {
namespace {

TEST(AllowedIpsRewrite, TableOfCases) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Three spellings of the key match (AllowedIPs, allowedips, ALLOWEDIPS), also as the start of a
  // longer key such as AllowedIPs2, and only on a line with "=". Text before the "=" is kept,
  // while entries are trimmed and joined again with ", ", empty ones included. Output lines end in
  // a newline, but empty input stays empty. A lone final "\r" survives on other lines and is
  // trimmed away on a rewritten one.
  const Case cases[] = {
      {"[Interface]\r\nAddress = 10.0.0.2/32\r\n\r\n[Peer]\r\nAllowedIPs = 0.0.0.0/0,::/0\r\nPersistentKeepalive = 25",
       "[Interface]\nAddress = 10.0.0.2/32\n\n[Peer]\nAllowedIPs = 0.0.0.0/1, 128.0.0.0/1, ::/1, 8000::/1\n"
       "PersistentKeepalive = 25\n"},
      {"AllowedIPs=0.0.0.0/0", "AllowedIPs= 0.0.0.0/1, 128.0.0.0/1\n"},
      {"\tAllowedIPs = ::/0\n", "\tAllowedIPs = ::/1, 8000::/1\n"},
      {"\u00a0AllowedIPs = ::/0\n", "\u00a0AllowedIPs = ::/1, 8000::/1\n"},
      {"AllowedIPs   =   10.0.0.0/8 ,192.168.0.0/16   \n", "AllowedIPs   = 10.0.0.0/8, 192.168.0.0/16\n"},
      {"allowedips = ::/0\n", "allowedips = ::/1, 8000::/1\n"},
      {"ALLOWEDIPS = ::/0\n", "ALLOWEDIPS = ::/1, 8000::/1\n"},
      {"AllowedIps = ::/0\n", "AllowedIps = ::/0\n"},
      {"allowedIPs = ::/0\n", "allowedIPs = ::/0\n"},
      {"AllowedIPs\n", "AllowedIPs\n"},
      {"AllowedIPs 0.0.0.0/0\n", "AllowedIPs 0.0.0.0/0\n"},
      {"AllowedIPs2 = 0.0.0.0/0\n", "AllowedIPs2 = 0.0.0.0/1, 128.0.0.0/1\n"},
      {"AllowedIPs =\n", "AllowedIPs = \n"},
      {"AllowedIPs = 10.0.0.0/8,,0.0.0.0/0,\n", "AllowedIPs = 10.0.0.0/8, , 0.0.0.0/1, 128.0.0.0/1, \n"},
      {"AllowedIPs = 0.0.0.0/0 # all\n", "AllowedIPs = 0.0.0.0/0 # all\n"},
      {"AllowedIPs = 0/0, ::0/0, 0.0.0.0/00\n", "AllowedIPs = 0/0, ::0/0, 0.0.0.0/00\n"},
      {"#AllowedIPs = 0.0.0.0/0\n", "#AllowedIPs = 0.0.0.0/0\n"},
      {"  \t \n\n", "  \t \n\n"},
      {"Endpoint = x\r", "Endpoint = x\r\n"},
      {"AllowedIPs = ::/0\r", "AllowedIPs = ::/1, 8000::/1\n"},
      {"a\rb\n", "a\rb\n"},
      {"x\n\n", "x\n\n"},
      {"\n", "\n"},
      {"", ""},
      {"\ufeffAllowedIPs = ::/0\n", "\ufeffAllowedIPs = ::/0\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rewrite_allowed_ips_to_disable_killswitch(c.in), c.out) << c.in;
  }
}

TEST(AllowedIpsRewrite, EntryTrimsAndSplitsOnlyExactDefaultRoutes) {
  // U+3000, the ideographic space, is trimmed like an ASCII one.
  EXPECT_EQ(rewrite_allowed_ip_entry(" 0.0.0.0/0\u3000"), "0.0.0.0/1, 128.0.0.0/1");
  EXPECT_EQ(rewrite_allowed_ip_entry("::/0"), "::/1, 8000::/1");
  EXPECT_EQ(rewrite_allowed_ip_entry("  "), "");
  EXPECT_EQ(rewrite_allowed_ip_entry(" 10.1.0.0/16 "), "10.1.0.0/16");
}

}  // namespace
}  // namespace vornel
