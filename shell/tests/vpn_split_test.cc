/*
 * Sends the vpn_split commands through the dispatcher and compares each reply as text, either
 * compact JSON or an error. Well-formed calls get fixed replies: launch and enable fail with a
 * platform message, the others return an empty or inactive result. A tunnel is then started in the
 * same test to show that the status reply stays the same.
 */
#include <gtest/gtest.h>

#include "commands/vpn_split/split_tunnel.h"
#include "vpn_fixture.h"

namespace vornel {
namespace {

class SplitTunnelTest : public VpnTest {};

TEST_F(SplitTunnelTest, FixedErrorsAndNeutralRecords) {
  struct Case {
    std::string command;
    Json args;
    std::string reply;  // compact JSON, or the error
    bool ok;
  };
  const std::string launch_error = "Per-app routing is not yet available on this platform";
  const std::string enable_error = "Split-tunnel routing is not yet supported on this platform";
  // Arguments are read before the fixed error is given, so a launch without exec reports the
  // missing key, while an empty exec gets as far as launch_error. fallbackExec is optional: absent
  // and null both pass, but a number is a type error.
  const Case cases[] = {
      {"vpn_split_list_apps", Json::object(), "[]", true},
      {"vpn_split_launch", {{"exec", "/usr/bin/game"}}, launch_error, false},
      {"vpn_split_launch", {{"exec", ""}}, launch_error, false},
      {"vpn_split_launch", Json::object(),
       "invalid args `exec` for command `vpn_split_launch`: command vpn_split_launch missing required key exec", false},
      {"vpn_split_enable", {{"wgInterface", "vornel-vpn"}}, enable_error, false},
      {"vpn_split_enable", {{"wgInterface", ""}}, enable_error, false},
      {"vpn_split_enable", {{"wgInterface", 3}},
       "invalid args `wgInterface` for command `vpn_split_enable`: invalid type: integer `3`, expected a string",
       false},
      {"vpn_split_disable", {{"ignored", true}}, "null", true},
      {"vpn_split_status", Json::object(), R"({"routing_active":false,"tunneled_process_count":0})", true},
      {"vpn_split_resolve_icon", {{"name", ""}}, R"("")", true},
      {"vpn_split_resolve_icon", {{"name", "game"}, {"fallbackExec", nullptr}}, R"("")", true},
      {"vpn_split_resolve_icon", {{"name", "game"}, {"fallbackExec", "/usr/bin/game"}}, R"("")", true},
      {"vpn_split_resolve_icon", {{"name", "game"}, {"fallbackExec", 1}},
       "invalid args `fallbackExec` for command `vpn_split_resolve_icon`: invalid type: integer `1`, expected a "
       "string",
       false},
      {"vpn_split_resolve_icon", {{"fallbackExec", "x"}},
       "invalid args `name` for command `vpn_split_resolve_icon`: command vpn_split_resolve_icon missing required key "
       "name",
       false},
  };
  for (const auto& c : cases) {
    auto reply = call(c.command, c.args);
    // Stops the test on a mismatch, because the next line takes the value or the error according
    // to c.ok.
    ASSERT_EQ(reply.ok(), c.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(c.ok ? reply.value().dump() : reply.error(), c.reply);
  }
  // The answers do not depend on a tunnel being up.
  tool_answers(0);
  // The start has to succeed, or the status check below would just repeat the table row without a
  // tunnel.
  ASSERT_TRUE(call("vpn_start", {{"config", "[Interface]\nPrivateKey = k\n"}}).ok());
  EXPECT_EQ(call("vpn_split_status").value().dump(), R"({"routing_active":false,"tunneled_process_count":0})");
}

// An empty optional is written as a null member, not left out. Comparing the dumped text also
// fixes the order of the keys.
TEST(SplitTunnelRecords, DesktopAppKeepsItsKeysAndWritesNullComment) {
  EXPECT_EQ(Json(DesktopApp{"steam", "Steam", "steam", "steam-icon", std::nullopt}).dump(),
            R"({"id":"steam","name":"Steam","exec":"steam","icon":"steam-icon","comment":null})");
}

}  // namespace
}  // namespace vornel
