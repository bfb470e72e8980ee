/*
 * Checks what happens when the program is launched while it may already be running. The new launch
 * packs its working directory and arguments into NUL-separated text and offers it to the first
 * instance; if that is delivered, the launch ends. The first instance unpacks the text, shows and
 * focuses its main window, and passes any deep links to pages that listen for them. The fake
 * platform records window calls, forwarded messages and deliveries, so the tests can check their
 * order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/bridge.h"
#include "main/single_instance.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::string_literals;

class SecondInstanceTest : public ShellTest {
 protected:
  // Sends a command the way a page does, with the same token in the message and as the expected
  // one. The answer is read as soon as the handler returns, so this suits only commands that
  // answer at once; others give "no answer".
  Result<Json> page(std::string cmd, Json args = nullptr) {
    constexpr std::string_view token = "0123456789abcdef";
    const Json message{{"token", token}, {"cmd", std::move(cmd)}, {"args", std::move(args)}};
    std::optional<Result<Json>> answer;
    handle_page_message(*shell_, {"main", true}, message.dump(), token,
                        [&](Result<Json> r) { answer.emplace(std::move(r)); });
    return answer ? *answer : Result<Json>(fail("no answer"));
  }
};

TEST(InstanceMessage, IsTheWorkingDirectoryAndArgumentsSeparatedByNul) {
  const InstanceMessage launch{"/home/ana", {"/usr/bin/vornel", "vornel://invite/abc", ""}};
  const std::string text = encode_instance_message(launch);
  // NULs separate and do not terminate: the last one here stands before the empty third argument,
  // which decoding must give back.
  EXPECT_EQ(text, "/home/ana\0/usr/bin/vornel\0vornel://invite/abc\0"s);
  auto back = decode_instance_message(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->working_dir, "/home/ana");
  EXPECT_THAT(back->args, ElementsAre("/usr/bin/vornel", "vornel://invite/abc", ""));
}

TEST(InstanceMessage, WithoutANulIsRefused) {
  EXPECT_FALSE(decode_instance_message("").ok());
  // A directory alone is no message; at least one NUL must follow it.
  EXPECT_FALSE(decode_instance_message("/home/ana").ok());
}

TEST(InstanceMessage, TooLongKeepsOnlyTheProgramPath) {
  // The second argument alone fills the limit. Arguments are dropped whole, not cut, and what
  // remains can still be decoded and bring the window forward.
  const InstanceMessage launch{"/w", {"/usr/bin/vornel", std::string(kMaxInstanceMessage, 'a')}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(encode_instance_message(launch), "/w\0/usr/bin/vornel"s);
  testing::internal::GetCapturedStderr();
}

TEST(DeepLinks, AreTheVornelArgumentsAfterTheProgramPath) {
  // The first entry is skipped as the program path even though it looks like a link. The scheme
  // matches in either case and keeps its spelling, "vornel:" lacks the slashes, and the last entry
  // is dropped for its length of 5009 bytes.
  EXPECT_THAT(deep_links_in({"vornel://invite/x", "--flag", "VORNEL://dm/u1", "vornel:", "https://x.test",
                             "vornel://channels/S/C", "vornel://" + std::string(5000, 'a')}),
              ElementsAre("VORNEL://dm/u1", "vornel://channels/S/C"));
  EXPECT_TRUE(deep_links_in({"vornel://invite/x"}).empty());
}

TEST(DeepLinks, ArgumentListEscapesControlCharacters) {
  // Escaping keeps an argument on one log line: a raw newline would begin a new one, and a raw
  // escape byte could change the terminal's colours.
  EXPECT_EQ(argument_list_text({"/usr/bin/vornel", "a\nb\x1b[31m"}), R"(["/usr/bin/vornel", "a\nb\x1b[31m"])");
  EXPECT_EQ(argument_list_text({}), "[]");
}

TEST_F(SecondInstanceTest, ALaunchThatDeliveredItsMessageEnds) {
  fake_.instance_found = Forwarded::kDelivered;
  // False tells the caller to end this launch.
  EXPECT_FALSE(continue_as_first_instance(fake_, {"/w", {"/usr/bin/vornel", "vornel://dm/u1"}}));
  EXPECT_THAT(fake_.forwarded_messages, ElementsAre("/w\0/usr/bin/vornel\0vornel://dm/u1"s));
}

TEST_F(SecondInstanceTest, ALaunchThatFindsNoInstanceGoesOn) {
  EXPECT_TRUE(continue_as_first_instance(fake_, {"/w", {"/usr/bin/vornel"}}));
  EXPECT_TRUE(fake_.forwarded_messages.empty());
}

TEST_F(SecondInstanceTest, AnotherUsersSocketIsNotTrusted) {
  fake_.instance_found = Forwarded::kUntrusted;
  testing::internal::CaptureStderr();
  // The launch goes on as an instance of its own and hands nothing over, not even its link.
  EXPECT_TRUE(continue_as_first_instance(fake_, {"/w", {"/usr/bin/vornel", "vornel://invite/abc"}}));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("[Deep Link] The single-instance socket belongs to another user; it is not used"));
  EXPECT_TRUE(fake_.forwarded_messages.empty());
}

TEST_F(SecondInstanceTest, ShowsAndFocusesMainWithoutUnminimisingAndLogsTheArguments) {
  testing::internal::CaptureStdout();
  handle_second_instance(*shell_, {"/w", {"/usr/bin/vornel", "x\ty"}});
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              HasSubstr(R"([Deep Link] Second-instance argv: ["/usr/bin/vornel", "x\ty"])"));
  // The list is exact, so an added unminimise call would fail here. The tray's "show" item, by
  // contrast, does unminimise.
  EXPECT_THAT(fake_.calls, ElementsAre("show main", "focus main"));
  EXPECT_TRUE(fake_.deliveries.empty());
}

TEST_F(SecondInstanceTest, FailingWindowOperationsAreIgnored) {
  fake_.window_errors["show"] = "gone";
  testing::internal::CaptureStdout();
  handle_second_instance(*shell_, {"/w", {"/usr/bin/vornel"}});
  testing::internal::GetCapturedStdout();
  // Focus is still tried after show has failed.
  EXPECT_THAT(fake_.calls, ElementsAre("show main", "focus main"));
}

TEST_F(SecondInstanceTest, SendsTheLaunchsLinksToListeningPages) {
  // A page must be listening before the launch arrives, or nothing would be delivered.
  ASSERT_TRUE(page("plugin:event|listen", {{"event", "deep-link://new-url"}, {"handler", 7}}).ok());
  testing::internal::CaptureStdout();
  handle_second_instance(*shell_, {"/w", {"/usr/bin/vornel", "vornel://channels/S/C"}});
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_EQ(fake_.deliveries[0].window, "main");
  EXPECT_EQ(fake_.deliveries[0].event, "deep-link://new-url");
  // The payload is an array even for a single link, and the program path is not in it.
  EXPECT_EQ(fake_.deliveries[0].payload_json, R"(["vornel://channels/S/C"])");
}

TEST_F(SecondInstanceTest, TheListenersMessagesAreHandledOnTheMainThread) {
  start_instance_listener(*shell_, fake_);
  ASSERT_TRUE(fake_.instance_listener);
  testing::internal::CaptureStderr();
  // Malformed text is logged at once and posts nothing, so the single task run below belongs to
  // the valid message.
  fake_.instance_listener("no separator");
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[Deep Link] Ignored a malformed second-instance message"));
  fake_.instance_listener("/w\0/usr/bin/vornel"s);
  // No window has been touched yet: the listener only posts the work, and run_posted then carries
  // it out.
  EXPECT_THAT(fake_.calls, ElementsAre("instance listen"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(fake_.run_posted(1, std::chrono::seconds(5)), 1u);
  testing::internal::GetCapturedStdout();
  EXPECT_THAT(fake_.calls, ElementsAre("instance listen", "show main", "focus main"));
}

TEST_F(SecondInstanceTest, GetCurrentAnswersTheLaunchLinksOrNull) {
  // With no launch links the answer is null, not an empty array.
  EXPECT_EQ(page("plugin:deep-link|get_current").value(), Json(nullptr));
  shell_->launch_links = {"vornel://invite/abc"};
  EXPECT_EQ(page("plugin:deep-link|get_current").value(), Json::array({"vornel://invite/abc"}));
}

}  // namespace
}  // namespace vornel
