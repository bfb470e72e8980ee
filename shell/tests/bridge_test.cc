/*
 * Feeds raw page messages to the bridge and checks the one answer each gets, together with what
 * reaches the fake platform. A message passes the token check, then the size, syntax and depth
 * checks, and is then routed by its command name: own commands run directly, while names starting
 * with "plugin:" go through the access table first. The event commands share the listener table in
 * shell_->events, so a test that emits has to listen first, and fake_.deliveries records what each
 * page was sent. The last test calls the text helpers without a shell.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "main/bridge.h"
#include "main/event_bus.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;

// Passed to handle_page_message as the expected token and written into the messages by call(), so
// both sides agree. Its 16 characters are fewer than the 64 of a made token; the bridge compares
// against whatever it is given.
constexpr std::string_view kToken = "0123456789abcdef";

// Two ways in: send() for well-formed JSON, and send_text() for text that no Json value could
// produce, such as cut-off or badly escaped messages.
class BridgeTest : public ShellTest {
 protected:
  // dump() without an indent writes no blanks, which matters because the bridge matches the start
  // of the text character for character before it parses.
  Result<Json> send(const Json& message, CallOrigin origin = {"main", true}) {
    return send_text(message.dump(), origin);
  }
  // Returns the bridge's answer as a value. The callback writes to locals by reference, so it has
  // to run before this function returns; commands that answer later can't be tested through it.
  Result<Json> send_text(const std::string& text, CallOrigin origin = {"main", true}) {
    std::optional<Result<Json>> answer;
    int answers = 0;
    handle_page_message(*shell_, origin, text, kToken, [&](Result<Json> r) {
      ++answers;
      answer.emplace(std::move(r));
    });
    // A second answer would overwrite the first unnoticed, and a missing one would leave nothing
    // to return, so the count is checked as well as the content.
    EXPECT_EQ(answers, 1);
    return answer ? *answer : Result<Json>(fail("no answer"));
  }
  // The token has to stay the first key: Json writes keys in the order given, and a message that
  // starts with another key is refused as carrying no token.
  static Json call(std::string cmd, Json args = Json::object()) {
    return Json{{"token", kToken}, {"cmd", std::move(cmd)}, {"args", std::move(args)}};
  }
};

// The near misses differ from the right prefix by one thing each: the case of the last character,
// a missing last character, a number for a string, a later position, a leading blank, or a closing
// brace where the prefix has a comma.
TEST_F(BridgeTest, RefusesMessagesWithoutTheTokenBeforeAnyParse) {
  const std::string refused = "Message refused: missing or wrong bridge token";
  // Each would fail to parse, so its answer shows the token was checked first.
  const std::string deep = std::string(R"({"cmd":"greet","args":)") + std::string(100'000, '[');
  // About 1 MiB, below the size bound. The last case adds 8 MiB and goes well past it, yet expects
  // the same refusal, so the token check also comes before the size check.
  const std::string large = R"({"cmd":"greet","args":{"name":")" + std::string(1 << 20, 'a');
  // The control character case passes its length of 3, since a plain literal would end at the
  // leading NUL and become a second empty string.
  const std::string cases[] = {
      R"({"cmd":"greet","args":{"name":"x"}})",
      R"({"token":"0123456789abcdeF","cmd":"greet","args":{"name":"x"}})",
      R"({"token":"0123456789abcde","cmd":"greet"})",
      R"({"token":12,"cmd":"greet"})",
      // The script writes the token first, with no blanks: nothing else counts as carrying it.
      R"({"cmd":"greet","token":"0123456789abcdef"})",
      R"({ "token":"0123456789abcdef","cmd":"greet"})",
      R"({"token":"0123456789abcdef"})",
      "{not json",
      "[]",
      std::string("\0\1\2", 3),
      "",
      deep,
      large,
      large + std::string(8 << 20, 'a'),
  };
  for (const auto& text : cases) {
    auto r = send_text(text);
    // The text is cut to 60 characters in failure output because some cases run to megabytes.
    ASSERT_FALSE(r.ok()) << text.substr(0, 60);
    EXPECT_EQ(r.error(), refused) << text.substr(0, 60);
  }
  // A refused message must not have touched a window, the tray or the exit status either.
  EXPECT_TRUE(fake_.calls.empty());
}

// These messages carry the right prefix, so each refusal comes from a later check and has its own
// text.
TEST_F(BridgeTest, RefusesMalformedTooLargeAndTooDeepMessagesOfTheTokenHolder) {
  const std::string prefix = bridge_message_prefix(kToken);
  const std::string greet = prefix + R"("cmd":"greet","args":{"name":")";
  // 2,097,152 bytes, counted over the whole message. The closing quote and two braces take 3
  // bytes, so filling with cap - greet.size() - 3 letters gives exactly the cap, which is taken;
  // one letter more is refused.
  const std::size_t cap = 2 << 20;
  // Closes each bracket it opens, so the depth is the sole reason for a refusal. Even 100,000
  // levels make about 200 kB, far below the size cap.
  const auto nested = [&](std::size_t levels) {
    return prefix + R"("cmd":"greet","args":{"name":"x","deep":)" + std::string(levels, '[') +
           std::string(levels, ']') + "}}";
  };
  // Leaves its objects open. The text is also malformed, and expecting the depth error shows that
  // the bound is met before the parser gets to the missing end.
  const auto objects = [](std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
    return text;
  };
  struct Case {
    std::string text;
    std::string error;  // empty: taken
  };
  const Case cases[] = {
      {prefix + "not json", "Malformed message"},
      {prefix + R"("cmd":"greet","args":{"name":"x"})", "Malformed message"},
      {prefix + R"("cmd":7})", "Malformed message: no command name"},
      {prefix + R"("args":{}})", "Malformed message: no command name"},
      {greet + std::string(cap - greet.size() - 3, 'a') + "\"}}", ""},
      {greet + std::string(cap - greet.size() - 2, 'a') + "\"}}", "Message too large"},
      // The message is one level, its arguments a second: 62 more reach the bound.
      {nested(62), ""},
      {nested(63), "Malformed message: nested deeper than 64 levels"},
      {nested(100'000), "Malformed message: nested deeper than 64 levels"},
      {prefix + R"("cmd":"greet","args":)" + objects(100'000), "Malformed message: nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    auto r = send_text(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.text.substr(0, 80) << " " << (r.ok() ? "" : r.error());
    } else {
      ASSERT_FALSE(r.ok()) << c.text.substr(0, 80);
      EXPECT_EQ(r.error(), c.error) << c.text.substr(0, 80);
    }
  }
}

// A page's string may hold half of a surrogate pair, which JSON.stringify writes as an escape and
// which has no UTF-8 form. Such a half becomes U+FFFD (EF BF BD) instead of failing the whole
// message.
TEST_F(BridgeTest, LoneSurrogatesReachTheCommandAsReplacementCharacters) {
  struct Case {
    std::string name_json;  // as JSON.stringify writes it
    std::string name;
  };
  const Case cases[] = {
      {R"("Ada \ud83d")", "Ada \xEF\xBF\xBD"},
      {R"("\ude00Ada")", "\xEF\xBF\xBD" "Ada"},
      {R"("\uD83D\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},
      {R"("\\ud83d")", "\\ud83d"},
      {R"("\ud83d\\ude00")", "\xEF\xBF\xBD\\ude00"},
      {R"("\ud83)", ""},
  };
  const std::string prefix = bridge_message_prefix(kToken);
  for (const auto& c : cases) {
    auto r = send_text(prefix + R"("cmd":"greet","args":{"name":)" + c.name_json + "}}");
    if (c.name.empty()) {
      ASSERT_FALSE(r.ok()) << c.name_json;
      EXPECT_EQ(r.error(), "Malformed message");
    } else {
      ASSERT_TRUE(r.ok()) << c.name_json << " " << r.error();
      EXPECT_EQ(r.value(), Json(fmt::format("Hello, {}! You've been greeted from the native shell.", c.name)))
          << c.name_json;
    }
  }
}

// Names are matched whole: one extra letter makes a known command unknown. An overlong name gets a
// fixed answer that doesn't repeat it.
TEST_F(BridgeTest, RoutesOwnCommandsAndReportsUnknownOnes) {
  EXPECT_THAT(send(call("greet", {{"name", "Ada"}})).value().get<std::string>(), ::testing::HasSubstr("Ada"));
  EXPECT_EQ(send(call("get_close_to_tray")).value(), Json(false));
  // Written without call() to leave out "args", which a command that takes none must accept.
  EXPECT_EQ(send(Json{{"token", kToken}, {"cmd", "get_start_minimized"}}).value(), Json(false));
  EXPECT_EQ(send(call("greets")).error(), "Command greets not found");
  EXPECT_EQ(send(call("vpn_statuses")).error(), "Command vpn_statuses not found");
  EXPECT_EQ(send(call(std::string(300, 'a'))).error(), "Command name too long");
  // Own commands are not subject to the plug-in table, from either window.
  EXPECT_EQ(send(call("get_close_to_tray"), {"overlay", true}).value(), Json(false));
}

// Tells two refusals apart: "not allowed by ACL" when the table refuses the caller or the name,
// and "is not supported" for a name that gets past the table but isn't carried out. The window
// label, the origin's flag and the exact spelling all count, so EMIT is refused where emit
// succeeds.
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
    // No page listens to this event, so a successful emit also shows that having no listeners is
    // no error.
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
  // listen answers with the handler's own number, which unlisten later takes as eventId.
  ASSERT_EQ(send(call("plugin:event|listen", {{"event", "overlay://call-state"}, {"handler", 7}})).value(), Json(7));
  ASSERT_TRUE(send(call("plugin:event|listen", {{"event", "overlay://call-state"}, {"handler", 3}}),
                   {"overlay", true})
                  .ok());
  // A listener for another event on the same page; handler 4 must not show up in the deliveries
  // below.
  ASSERT_TRUE(send(call("plugin:event|listen", {{"event", "other"}, {"handler", 4}})).ok());
  ASSERT_TRUE(send(call("plugin:event|emit", {{"event", "overlay://call-state"}, {"payload", {{"inCall", true}}}}),
                   {"overlay", true})
                  .ok());
  // One delivery per listening page, including the page that emitted.
  ASSERT_EQ(fake_.deliveries.size(), 2u);
  EXPECT_EQ(fake_.deliveries[0].window, "main");
  EXPECT_EQ(fake_.deliveries[0].event, "overlay://call-state");
  EXPECT_THAT(fake_.deliveries[0].handlers, ElementsAre(7));
  EXPECT_EQ(fake_.deliveries[0].payload_json, R"({"inCall":true})");
  EXPECT_EQ(fake_.deliveries[1].window, "overlay");
  EXPECT_THAT(fake_.deliveries[1].handlers, ElementsAre(3));

  ASSERT_TRUE(send(call("plugin:event|unlisten", {{"event", "overlay://call-state"}, {"eventId", 7}})).ok());
  // Cleared so that the next emit's deliveries start at index 0 again.
  fake_.deliveries.clear();
  ASSERT_TRUE(send(call("plugin:event|emit", {{"event", "overlay://call-state"}})).ok());
  ASSERT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_EQ(fake_.deliveries[0].window, "overlay");
  // An emit without a payload is delivered as JSON null, not as empty text.
  EXPECT_EQ(fake_.deliveries[0].payload_json, "null");
}

// Fills main's listener table to its limit of 4096. The next listen from main is refused even
// though it reuses number 1, while overlay can still add its own.
TEST_F(BridgeTest, AnEmitSerialisesItsPayloadOnceForEveryListener) {
  for (std::int64_t id = 1; id <= 4096; ++id) {
    ASSERT_TRUE(send(call("plugin:event|listen", {{"event", "app://big"}, {"handler", id}})).ok());
  }
  ASSERT_EQ(send(call("plugin:event|listen", {{"event", "app://big"}, {"handler", 1}})).error(),
            "Too many event listeners");
  ASSERT_TRUE(send(call("plugin:event|listen", {{"event", "app://big"}, {"handler", 9}}), {"overlay", true}).ok());
  const Json payload = {{"participants", Json::array({{{"userName", std::string(1000, 'n')}}})}};
  ASSERT_TRUE(send(call("plugin:event|emit", {{"event", "app://big"}, {"payload", payload}})).ok());

  ASSERT_EQ(fake_.deliveries.size(), 2u);
  EXPECT_EQ(fake_.deliveries[0].handlers.size(), 4096u);
  EXPECT_EQ(fake_.deliveries[0].handlers.back(), 4096);
  EXPECT_THAT(fake_.deliveries[1].handlers, ElementsAre(9));
  EXPECT_EQ(fake_.deliveries[0].payload_json, payload.dump());
  // Equal text could come from two serialisations; the same address shows that both pages were
  // handed one buffer.
  EXPECT_EQ(fake_.deliveries[0].payload_address, fake_.deliveries[1].payload_address);
}

TEST_F(BridgeTest, AnEmittedPayloadIsCapped) {
  ASSERT_TRUE(send(call("plugin:event|listen", {{"event", "app://big"}, {"handler", 1}})).ok());
  // The bound is on the serialised payload. The message around it stays below the 2 MiB message
  // cap, so it's the event bus that refuses here, not the message check.
  const std::size_t cap = 1 << 20;
  // A JSON text's serialisation is the text and its two quotes.
  ASSERT_TRUE(send(call("plugin:event|emit", {{"event", "app://big"}, {"payload", std::string(cap - 2, 'a')}})).ok());
  ASSERT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_EQ(fake_.deliveries[0].payload_json.size(), cap);

  fake_.deliveries.clear();
  auto r = send(call("plugin:event|emit", {{"event", "app://big"}, {"payload", std::string(cap - 1, 'a')}}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Event payload too large: 1048577 bytes of JSON, at most 1048576");
  EXPECT_TRUE(fake_.deliveries.empty());
  // The shell's own events keep the same bound.
  EXPECT_FALSE(emit_event(*shell_, "app://big", Json(std::string(cap, 'a'))).ok());
  EXPECT_TRUE(fake_.deliveries.empty());
}

// The name rule covers listen and emit alike. A handler given as the text "1" is refused, not
// converted to a number.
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
  // A refused listen must leave no entry behind, including those that failed on the handler after
  // a good event name.
  EXPECT_TRUE(shell_->events.listeners.empty());
}

TEST(BridgeText, RepliesAndUserScriptCarryValuesAsJson) {
  EXPECT_EQ(bridge_reply_text(Json{{"a", 1}}), R"({"ok":true,"value":{"a":1}})");
  EXPECT_EQ(bridge_reply_text(fail("bad \"x\"")), R"({"ok":false,"error":"bad \"x\""})");
  // A lone 0xff byte isn't UTF-8, and the JSON library's default dump throws on it; the reply has
  // to replace it with U+FFFD to get an answer out at all.
  EXPECT_EQ(bridge_reply_text(Json(std::string("\xff"))), "{\"ok\":true,\"value\":\"\xef\xbf\xbd\"}");
  EXPECT_EQ(bridge_message_prefix("0a"), R"({"token":"0a",)");
  const std::string script = bridge_user_script("t\"k", "vornel-app://localhost", "h");
  // The quote in the token is escaped twice: once as JSON inside the prefix (\") and once more as
  // the script's string literal holding that prefix (\\\").
  EXPECT_THAT(script, ::testing::HasSubstr(R"(const prefix = "{\"token\":\"t\\\"k\",";)"));
  EXPECT_THAT(script, ::testing::HasSubstr(R"(window.location.origin !== "vornel-app://localhost")"));
  EXPECT_NE(make_bridge_token().value(), make_bridge_token().value());
  EXPECT_EQ(make_bridge_token().value().size(), 64u);
}

}  // namespace
}  // namespace vornel
