#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/bridge.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

constexpr std::string_view kToken = "0123456789abcdef";

class BridgeTest : public ShellTest {
 protected:
  Result<Json> send(const Json& message, CallOrigin origin = {"main", true}) {
    return send_text(message.dump(), origin);
  }
  Result<Json> send_text(const std::string& text, CallOrigin origin = {"main", true}) {
    std::optional<Result<Json>> answer;
    int answers = 0;
    handle_page_message(*shell_, origin, text, kToken, [&](Result<Json> r) {
      ++answers;
      answer.emplace(std::move(r));
    });
    EXPECT_EQ(answers, 1);
    return answer ? *answer : Result<Json>(fail("no answer"));
  }
  static Json call(std::string cmd, Json args = Json::object()) {
    return Json{{"token", kToken}, {"cmd", std::move(cmd)}, {"args", std::move(args)}};
  }
};

TEST_F(BridgeTest, RefusesMessagesWithoutTheTokenOrMalformed) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {R"({"cmd":"greet","args":{"name":"x"}})", "Message refused: missing or wrong bridge token"},
      {R"({"token":"0123456789abcdeF","cmd":"greet","args":{"name":"x"}})",
       "Message refused: missing or wrong bridge token"},
      {R"({"token":12,"cmd":"greet"})", "Message refused: missing or wrong bridge token"},
      {"{not json", "Malformed message"},
      {"[]", "Malformed message"},
      {std::string("\0\1\2", 3), "Malformed message"},
      {R"({"token":"0123456789abcdef"})", "Malformed message: no command name"},
      {R"({"token":"0123456789abcdef","cmd":7})", "Malformed message: no command name"},
      {std::string(9 << 20, ' '), "Message too large"},
  };
  for (const auto& c : cases) {
    auto r = send_text(c.text);
    ASSERT_FALSE(r.ok()) << c.text.substr(0, 60);
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(BridgeTest, RoutesOwnCommandsAndReportsUnknownOnes) {
  EXPECT_THAT(send(call("greet", {{"name", "Ada"}})).value().get<std::string>(), ::testing::HasSubstr("Ada"));
  EXPECT_EQ(send(call("get_close_to_tray")).value(), Json(false));
  EXPECT_EQ(send(Json{{"token", kToken}, {"cmd", "get_start_minimized"}}).value(), Json(false));
  EXPECT_EQ(send(call("greets")).error(), "Command greets not found");
  EXPECT_EQ(send(call("vpn_statuses")).error(), "Command vpn_statuses not found");
  EXPECT_EQ(send(call(std::string(300, 'a'))).error(), "Command name too long");
  // Own commands are not subject to the plug-in table, from either window.
  EXPECT_EQ(send(call("get_close_to_tray"), {"overlay", true}).value(), Json(false));
}

TEST_F(BridgeTest, PluginCommandsPassTheAccessTable) {
  struct Case {
    std::string cmd;
    CallOrigin origin;
    std::string error;  // empty: succeeds
  };
  const Case cases[] = {
      {"plugin:event|emit", {"main", true}, ""},
      {"plugin:event|emit", {"overlay", true}, ""},
      {"plugin:event|emit", {"main", false}, "Command plugin:event|emit not allowed by ACL"},
      {"plugin:event|emit", {"popup", true}, "Command plugin:event|emit not allowed by ACL"},
      {"plugin:shell|execute", {"main", true}, "Command plugin:shell|execute is not supported"},
      {"plugin:fs|read_file", {"main", true}, "Command plugin:fs|read_file is not supported"},
      {"plugin:http|fetch", {"main", true}, "Command plugin:http|fetch is not supported"},
      {"plugin:event|emit_to", {"main", true}, "Command plugin:event|emit_to is not supported"},
      {"plugin:shell|spawn", {"main", true}, "Command plugin:shell|spawn not allowed by ACL"},
      {"plugin:event|EMIT", {"main", true}, "Command plugin:event|EMIT not allowed by ACL"},
      {"plugin:", {"main", true}, "Command plugin: not allowed by ACL"},
  };
  for (const auto& c : cases) {
    auto r = send(call(c.cmd, {{"event", "app://ping"}}), c.origin);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.cmd << " " << (r.ok() ? "" : r.error());
    } else {
      ASSERT_FALSE(r.ok()) << c.cmd;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST_F(BridgeTest, EventsReachEveryListeningPageUntilUnlistened) {
  ASSERT_EQ(send(call("plugin:event|listen", {{"event", "overlay://call-state"}, {"handler", 7}})).value(), Json(7));
  ASSERT_TRUE(send(call("plugin:event|listen", {{"event", "overlay://call-state"}, {"handler", 3}}),
                   {"overlay", true})
                  .ok());
  ASSERT_TRUE(send(call("plugin:event|listen", {{"event", "other"}, {"handler", 4}})).ok());
  ASSERT_TRUE(send(call("plugin:event|emit", {{"event", "overlay://call-state"}, {"payload", {{"inCall", true}}}}),
                   {"overlay", true})
                  .ok());
  ASSERT_EQ(fake_.deliveries.size(), 2u);
  EXPECT_EQ(fake_.deliveries[0].window, "main");
  EXPECT_EQ(fake_.deliveries[0].handler, 7);
  EXPECT_EQ(fake_.deliveries[0].event.dump(),
            R"({"event":"overlay://call-state","id":7,"payload":{"inCall":true}})");
  EXPECT_EQ(fake_.deliveries[1].window, "overlay");

  ASSERT_TRUE(send(call("plugin:event|unlisten", {{"event", "overlay://call-state"}, {"eventId", 7}})).ok());
  fake_.deliveries.clear();
  ASSERT_TRUE(send(call("plugin:event|emit", {{"event", "overlay://call-state"}})).ok());
  ASSERT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_EQ(fake_.deliveries[0].window, "overlay");
  EXPECT_EQ(fake_.deliveries[0].event["payload"], Json(nullptr));
}

TEST_F(BridgeTest, EventCommandsRejectBadArguments) {
  struct Case {
    std::string cmd;
    Json args;
    std::string error;
  };
  const std::string bad_name =
      "Event name must be non-empty and only include alphanumeric characters, `-`, `/`, `:` and `_`";
  const Case cases[] = {
      {"plugin:event|listen", Json{{"event", "a b"}, {"handler", 1}}, bad_name},
      {"plugin:event|listen", Json{{"event", ""}, {"handler", 1}}, bad_name},
      {"plugin:event|emit", Json{{"event", "x'); alert(1); ('"}}, bad_name},
      {"plugin:event|listen", Json{{"event", "ok"}},
       "invalid args `handler` for command `plugin:event|listen`: command plugin:event|listen missing required "
       "key handler"},
      {"plugin:event|listen", Json{{"event", "ok"}, {"handler", "1"}},
       "invalid args `handler` for command `plugin:event|listen`: invalid type: string \"1\", expected an "
       "integer"},
      {"plugin:event|emit", Json::object(),
       "invalid args `event` for command `plugin:event|emit`: command plugin:event|emit missing required key event"},
  };
  for (const auto& c : cases) {
    auto r = send(call(c.cmd, c.args));
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_TRUE(shell_->events.listeners.empty());
}

TEST(BridgeText, RepliesAndUserScriptCarryValuesAsJson) {
  EXPECT_EQ(bridge_reply_text(Json{{"a", 1}}), R"({"ok":true,"value":{"a":1}})");
  EXPECT_EQ(bridge_reply_text(fail("bad \"x\"")), R"({"ok":false,"error":"bad \"x\""})");
  EXPECT_EQ(bridge_reply_text(Json(std::string("\xff"))), "{\"ok\":true,\"value\":\"\xef\xbf\xbd\"}");
  const std::string script = bridge_user_script("t\"k", "vornel-app://localhost", "h");
  EXPECT_THAT(script, ::testing::HasSubstr(R"(const token = "t\"k";)"));
  EXPECT_THAT(script, ::testing::HasSubstr(R"(window.location.origin !== "vornel-app://localhost")"));
  EXPECT_NE(make_bridge_token().value(), make_bridge_token().value());
  EXPECT_EQ(make_bridge_token().value().size(), 64u);
}

}  // namespace
}  // namespace vornel
