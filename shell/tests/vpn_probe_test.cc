/*
 * Pins the replies of the ping and split engine commands, down to exact error texts and JSON key
 * order. The host check and the round-trip parser are called directly, with tables of inputs. The
 * commands go through the dispatcher instead: first with a fake process runner whose calls and
 * deadlines can be read back, then once with a real ping to loopback. The split engine cases cover
 * how arguments are read and the fixed replies given to well-formed calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/vpn_probe/ping.h"
#include "commands/vpn_probe/split_engine.h"
#include "vpn_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A leading hyphen is refused because the host becomes the last argument of ping, where "-c" would
// be read as an option; a trailing one is harmless. Colons pass so that IPv6 literals work, but
// brackets and zone suffixes do not.
TEST(PingHost, Validation) {
  struct Case {
    std::string host;
    bool valid;
  };
  // The length is bounded at 253 bytes, with one row on each side. The NUL row needs its explicit
  // length of 3: a plain literal would end at "a", which is a valid host, and the row would test
  // nothing.
  const Case cases[] = {
      {"", false},
      {std::string(253, 'a'), true},
      {std::string(254, 'a'), false},
      {"-c", false},
      {"a-", true},
      {"gw-1.vpn.example", true},
      {"192.0.2.1", true},
      {"::1", true},
      {"a;b", false},
      {"a b", false},
      {"a_b", false},
      {"a/b", false},
      {"fe80::1%eth0", false},
      {"[::1]", false},
      {"caf\u00e9", false},
      {"$(id)", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_ping_host(c.host), c.valid) << c.host;
}

// Halves round up, so 12.5 gives 13 and 2.5 gives 3, where rounding to even would give 2. The
// result is then held between 1 and 4294967295: 0.045 rounds to 0 and is raised to 1, and
// 5000000000 is cut to the maximum.
TEST(PingHost, ParsesTheRoundTripTime) {
  struct Case {
    std::string output;
    std::optional<std::uint32_t> ms;
  };
  // A line whose time cannot be read is passed over for a later line, so "time=abc" followed by
  // "time=7.9 ms" gives 8. A second marker on the same line is not tried. Digits may be missing on
  // one side of the point but not on both, and no blank may stand before the number.
  const Case cases[] = {
      {"PING x (192.0.2.1) 56(84) bytes of data.\n64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=12.345 ms\n", 12},
      {"time=12.5 ms", 13},
      {"time=2.5 ms", 3},
      {"time=0.045 ms", 1},
      {"time=0.5 ms", 1},
      {"time<1 ms", 1},
      {"time=12. ms", 12},
      {"time=.5 ms", 1},
      {"time=abc\ntime=7.9 ms\n", 8},
      {"time=abc time<5\n", std::nullopt},
      {"time=1.2.3 ms\n", std::nullopt},
      {"time=. ms\n", std::nullopt},
      {"time= 5 ms\n", std::nullopt},
      {"time=5000000000 ms", 4294967295u},
      {"time=" + std::string(400, '9'), 4294967295u},
      {"time=" + std::string(400, '9') + ".5", 4294967295u},
      // Too small for a double: reads as 0, then raised to the least answer.
      {"time=0." + std::string(400, '0') + "1 ms", 1},
      {"time=." + std::string(400, '0') + "1 ms", 1},
      {"time=000." + std::string(400, '0') + "1 ms", 1},
      {"a\r\ntime=3.4 ms\r\n", 3},
      {"no marker here\n", std::nullopt},
      {"", std::nullopt},
  };
  // Some rows hold over 400 digits, so the failure message shows just the first 60 characters.
  for (const auto& c : cases) EXPECT_EQ(parse_ping_rtt(c.output), c.ms) << c.output.substr(0, 60);
}

class PingCommandTest : public ShellTest {
 protected:
  // The reply comes through a callback, so posted work is run before the answer is read. If the
  // callback has not run by then, an error result stands in for it, and the caller sees a failed
  // comparison rather than a read of an empty optional.
  Result<Json> ping(const Json& args) {
    std::optional<Result<Json>> answer;
    dispatch_command(*shell_, "vpn_ping_host", args, [&](Result<Json> r) { answer.emplace(std::move(r)); });
    fake_.run_posted(1, std::chrono::seconds(10));
    return answer ? *answer : Result<Json>(fail("no answer"));
  }
};

TEST_F(PingCommandTest, HostileHostsRunNothing) {
  for (const std::string& host : std::vector<std::string>{"-c", "a;b", std::string(254, 'a'), "", "-W0"}) {
    EXPECT_EQ(ping({{"host", host}}).error(), "Invalid host");
  }
  // A missing or wrongly typed host fails while the arguments are read, with a message that names
  // the argument, before the host check could say "Invalid host".
  EXPECT_EQ(ping(Json::object()).error(),
            "invalid args `host` for command `vpn_ping_host`: command vpn_ping_host missing required key host");
  EXPECT_EQ(ping({{"host", 5}}).error(),
            "invalid args `host` for command `vpn_ping_host`: invalid type: integer `5`, expected a string");
  // Checked after all the calls above, so it proves for each of them that no process was started.
  EXPECT_THAT(fake_.run_calls(), IsEmpty());
}

TEST_F(PingCommandTest, AnswersFollowTheExitCode) {
  const std::string timed = "64 bytes from ::1: icmp_seq=1 ttl=64 time=12.5 ms\n";
  struct Case {
    std::optional<Result<ProcessOutput>> answer;  // none: no ping on the search path
    Json reply;
  };
  // The same timed text gives 13 with exit code 0 and null with code 2 or with no code at all. In
  // the fourth row the time stands in the last field of the output, which is not searched.
  const Case cases[] = {
      {ProcessOutput{0, timed, ""}, Json(13)},
      {ProcessOutput{2, timed, ""}, Json(nullptr)},
      {ProcessOutput{std::nullopt, timed, ""}, Json(nullptr)},
      {ProcessOutput{0, "nothing\n", "time=5 ms"}, Json(nullptr)},
      {std::nullopt, Json(nullptr)},
  };
  for (const auto& c : cases) {
    // Without this, the last row would still find the answer of the row before it and not act as a
    // missing ping.
    fake_.run_answers.clear();
    if (c.answer) fake_.run_answers.insert_or_assign("ping", *c.answer);
    // A ping that fails is a successful command with a null reply, hence value() and not error().
    EXPECT_EQ(ping({{"host", "::1"}}).value(), c.reply);
  }
  EXPECT_EQ(fake_.run_calls().front(), "run ping -c 1 -W 2 ::1");
  // ping's own two seconds and a margin.
  EXPECT_EQ(fake_.run_deadlines().front(), std::chrono::seconds(5));
}

class RealPingTest : public VpnTest {};

TEST_F(RealPingTest, LoopbackAnswersInWholeMilliseconds) {
  use_tools({}, true);
  for (std::string host : {"127.0.0.1", "::1"}) {
    auto reply = call("vpn_ping_host", {{"host", host}});
    ASSERT_TRUE(reply.ok()) << reply.error();
    // A failed ping replies null, which is not an unsigned number, so this needs a machine where
    // both the IPv4 and the IPv6 loopback answer.
    ASSERT_TRUE(reply.value().is_number_unsigned()) << host << " " << reply.value().dump();
    // Loopback trips usually take far less than a millisecond; the parser's lower limit turns them
    // into 1, not 0.
    EXPECT_GE(reply.value().get<std::uint32_t>(), 1u);
  }
}

class SplitEngineTest : public VpnTest {};

TEST_F(SplitEngineTest, ConfigReaderErrors) {
  const std::string prefix = "invalid args `config` for command `vpn_split_engine_start`: ";
  struct Case {
    Json config;
    std::string error;  // empty: accepted
  };
  // The config may be an object or an array of mode and selected_exes in that order. Unknown keys
  // are ignored, but "selectedExes" does not count as "selected_exes". Wrong types are reported
  // before missing fields: a lone selected_exes of 5 gives the type error, not the missing mode.
  // When both fields have a wrong type, mode is reported first, even if written second. In arrays
  // a wrong element likewise wins over a wrong length, as {1, 2, 3} shows.
  const Case cases[] = {
      {{{"mode", "exclude"}, {"selected_exes", Json::array()}}, ""},
      {{{"selected_exes", {"a.exe", "a.exe", ""}}, {"mode", "include"}, {"extra", {1, 2}}, {"z", nullptr}}, ""},
      {Json::array({"exclude", {"x"}}), ""},
      {{{"mode", "exclude"}, {"selectedExes", Json::array()}}, "missing field `selected_exes`"},
      {Json::object(), "missing field `mode`"},
      {{{"selected_exes", 5}}, "invalid type: integer `5`, expected a sequence"},
      {{{"selected_exes", 5}, {"mode", 6}}, "invalid type: integer `6`, expected a string"},
      {{{"mode", "x"}, {"selected_exes", {"a", 7}}}, "invalid type: integer `7`, expected a string"},
      {Json::array({"exclude"}), "invalid length 1, expected struct EngineConfigPayload with 2 elements"},
      {Json::array(), "invalid length 0, expected struct EngineConfigPayload with 2 elements"},
      {Json::array({"exclude", Json::array(), true}), "invalid length 3, expected fewer elements in array"},
      {Json::array({1}), "invalid type: integer `1`, expected a string"},
      {Json::array({1, 2, 3}), "invalid type: integer `1`, expected a string"},
      {Json::array({"m", "x"}), "invalid type: string \"x\", expected a sequence"},
      {Json(nullptr), "invalid type: null, expected struct EngineConfigPayload"},
      {Json("exclude"), "invalid type: string \"exclude\", expected struct EngineConfigPayload"},
  };
  for (const auto& c : cases) {
    // Both commands must read the config alike; their messages differ in the command name alone.
    for (std::string command : {"vpn_split_engine_start", "vpn_split_engine_update_config"}) {
      auto reply = call(command, {{"config", c.config}});
      if (c.error.empty()) {
        EXPECT_EQ(reply.value(), Json(nullptr)) << c.config.dump();
      } else {
        ASSERT_FALSE(reply.ok()) << c.config.dump();
        EXPECT_EQ(reply.error(), fmt::format("invalid args `config` for command `{}`: {}", command, c.error));
      }
    }
  }
  // Leaving config out is a different error from passing null, which the table expects as a type
  // error.
  EXPECT_EQ(call("vpn_split_engine_start", Json::object()).error(),
            prefix + "command vpn_split_engine_start missing required key config");
}

TEST_F(SplitEngineTest, NeutralAnswers) {
  struct Case {
    std::string command;
    Json args;
    std::string reply;  // compact JSON, or the error
    bool ok;
  };
  // Argument types are checked but not their content: an empty tunnelIpv4 is accepted while the
  // number 5 is not, and an unknown argument to the status command is ignored.
  const Case cases[] = {
      {"vpn_split_engine_engage", {{"tunnelIpv4", "10.9.0.2"}}, "null", true},
      {"vpn_split_engine_engage", {{"tunnelIpv4", ""}}, "null", true},
      {"vpn_split_engine_engage", {{"tunnelIpv4", 5}},
       "invalid args `tunnelIpv4` for command `vpn_split_engine_engage`: invalid type: integer `5`, expected a string",
       false},
      {"vpn_split_engine_status", {{"any", 1}},
       R"({"running":false,"packets_seen":0,"packets_bypassed":0,"packets_tunneled":0,"physical_if_idx":null,)"
       R"("physical_if_name":null,"last_error":null,"driver_state":null,"configured_exes":0,)"
       R"("engaged_tunnel_ipv4":null,"engaged_internet_ipv4":null,"last_bypass_paths":[]})",
       true},
      {"vpn_split_engine_stop", Json::object(), "null", true},
      {"vpn_split_engine_recover", Json::object(), "false", true},
      {"vpn_split_engine_query_processes", {{"basename", "game.exe"}}, "[]", true},
      {"vpn_split_engine_query_processes", Json::object(),
       "invalid args `basename` for command `vpn_split_engine_query_processes`: command "
       "vpn_split_engine_query_processes missing required key basename",
       false},
  };
  for (const auto& c : cases) {
    auto reply = call(c.command, c.args);
    // Must come first and stop the test, since the next line reads either the value or the error
    // according to c.ok.
    ASSERT_EQ(reply.ok(), c.ok) << c.command;
    EXPECT_EQ(c.ok ? reply.value().dump() : reply.error(), c.reply);
  }
  // None of the calls above, failed ones included, may have created the log file.
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

TEST(SplitEngineRecords, ProcessRecordKeepsItsKeyOrder) {
  EXPECT_EQ(Json(QueryProcessResult{42, true, "game.exe"}).dump(),
            R"({"pid":42,"split":true,"driver_image_name":"game.exe"})");
}

}  // namespace
}  // namespace vornel
