/*
 * Exercises the update check from its parsing helpers up to what the user and the page see. The
 * first three tests call the version, date and address functions directly. The fixture tests put a
 * canned HTTP answer into the fake platform, let check_for_update turn it into an UpdateCheck, and
 * hand that to report_update, whose console lines, page events and dialog are then compared.
 * Listening must come before reporting for a delivery to be recorded, and a dialog can be answered
 * only after a report has opened it. The last test takes the page's own route instead, through a
 * bridge message and the posted task that replies.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/bridge.h"
#include "main/update_check.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// In the raw literal the \n is two characters, a JSON escape that becomes a real line feed only
// when the manifest is parsed. The %s, {} and <b> are there to show that notes pass through
// unchanged, neither used as a format string nor read as markup.
constexpr std::string_view kNewer = R"({"version": "9.0.0", "notes": "Faster start.\n%s {} <b>bold</b>",
  "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {"linux-x86_64": {"url": "https://downloads.example.test/v9", "signature": "x"}}})";

// The expected error texts below quote this endpoint and target word for word, so a change here
// must be made there too.
const UpdateSettings kSettings{"http://127.0.0.1:8787/update", "linux-x86_64", false};

class UpdateCheckTest : public ShellTest {
 protected:
  // Subscribes the way a page does, with a bridge message whose token equals the one passed as
  // expected. ASSERT_TRUE sits in a lambda returning void, so a refusal marks the test failed but
  // leaves only the lambda, not the test.
  void listen_to(const std::string& event) {
    constexpr std::string_view token = "0123456789abcdef";
    const Json message{{"token", token}, {"cmd", "plugin:event|listen"}, {"args", {{"event", event}, {"handler", 1}}}};
    handle_page_message(*shell_, {"main", true}, message.dump(), token, [](Result<Json> r) { ASSERT_TRUE(r.ok()); });
  }
  // Subscribes to the events of all the outcomes, so that a wrongly chosen event would show up
  // among the deliveries too.
  void listen_to_all() {
    for (const auto* event : {"app://updater-init-error", "app://update-error", "app://update-not-available",
                              "app://update-available-manual"}) {
      listen_to(event);
    }
  }
  // The canned answer stays in fake_ after the call, until the next check() or a direct assignment
  // replaces it.
  UpdateCheck check(int status, std::string body, UpdateSettings settings = kSettings) {
    fake_.http_answer = HttpAnswer{status, std::move(body)};
    return check_for_update(fake_, settings, "1.7.0");
  }
  struct Lines {
    std::string out;
    std::string err;
  };
  // Captures both streams, since failures are expected on stderr and the other outcomes on stdout.
  // GoogleTest allows one capture per stream at a time, and fetching the text ends it, so this
  // must not be nested with answer().
  Lines report(const UpdateCheck& c) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    report_update(*shell_, c, "1.7.0");
    Lines lines;
    lines.out = testing::internal::GetCapturedStdout();
    lines.err = testing::internal::GetCapturedStderr();
    return lines;
  }
  // Plays the user's choice by running the callback kept from the open dialog: true is the first
  // button, false is the second button or closing the dialog. Output is captured afresh, so the
  // lines of the earlier report() are not in it.
  Lines answer(bool download) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    fake_.dialog_answer(download);
    Lines lines;
    lines.out = testing::internal::GetCapturedStdout();
    lines.err = testing::internal::GetCapturedStderr();
    return lines;
  }
};

TEST(UpdateVersions, CompareAsSemanticVersions) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // Numeric parts compare as numbers, so 1.10.0 is above 1.7.0 and beta.10 above beta.2. A
  // pre-release ranks below its release, a numeric identifier below a word (1 below alpha), and a
  // shorter list below a longer one with the same start (rc.1 below rc.1.1). Build metadata and a
  // leading v do not count.
  const Case cases[] = {
      {"1.7.0", "1.7.0", 0},         {"v1.8.0", "1.7.0", 1},         {"1.7.0", "1.10.0", -1},
      {"2.0.0", "1.99.99", 1},       {"1.7.0-beta.1", "1.7.0", -1},  {"1.7.0-beta.2", "1.7.0-beta.10", -1},
      {"1.7.0-alpha", "1.7.0-1", 1}, {"1.7.0+build.5", "1.7.0", 0},  {"1.7.0-rc.1", "1.7.0-rc.1.1", -1},
  };
  for (const auto& c : cases) {
    auto order = compare_versions(c.a, c.b);
    ASSERT_TRUE(order.ok()) << c.a;
    // Only the sign of the result is compared, so compare_versions is free to return any
    // magnitude.
    EXPECT_EQ(*order > 0 ? 1 : (*order < 0 ? -1 : 0), c.order) << c.a << " vs " << c.b;
  }
  // Exactly three numeric parts are required: two, four, an empty one or a word is an error rather
  // than a guess, and so is a dash with no pre-release after it.
  for (const char* bad : {"", "1.7", "1.7.0.1", "one.two.three", "1.7.x", "1.7.0-", "1..0", "-1.7.0"}) {
    EXPECT_FALSE(compare_versions(bad, "1.7.0").ok()) << bad;
  }
}

TEST(UpdateDates, AreRfc3339OrRefused) {
  EXPECT_EQ(rfc3339("2026-12-01T10:00:00Z").value(), "2026-12-01T10:00:00Z");
  // Lower-case t and z are accepted but come out in upper case, and the fraction is kept as
  // written.
  EXPECT_EQ(rfc3339("2026-12-01t10:00:00.25z").value(), "2026-12-01T10:00:00.25Z");
  // A blank may stand in for the T. The offset is kept, not converted to UTC, so the hour stays
  // 10.
  EXPECT_EQ(rfc3339("2026-12-01 10:00:00+02:00").value(), "2026-12-01T10:00:00+02:00");
  // Refused for, in turn: no text, no date, month 13, no zone, a dot without digits, hour 25, and
  // an offset hour of one digit.
  for (const char* bad : {"", "yesterday", "2026-13-01T10:00:00Z", "2026-12-01T10:00:00", "2026-12-01T10:00:00.Z",
                          "2026-12-01T25:00:00Z", "2026-12-01T10:00:00+2:00"}) {
    EXPECT_FALSE(rfc3339(bad).ok()) << bad;
  }
}

TEST(UpdateAddresses, TheEndpointAndTheDownloadFollowTheirRules) {
  EXPECT_TRUE(is_usable_endpoint("https://releases.example.test/update"));
  EXPECT_TRUE(is_usable_endpoint("http://127.0.0.1:8787/update"));
  EXPECT_TRUE(is_usable_endpoint("http://localhost/update"));
  for (const char* bad : {"http://releases.example.test/update", "ftp://127.0.0.1/update", "", "file:///update",
                          "http://127.0.0.1@evil.test/update"}) {
    EXPECT_FALSE(is_usable_endpoint(bad)) << bad;
  }
  // The two flags are the expected results for the same address with the loopback-http argument
  // false and then true.
  struct Case {
    const char* url;
    bool plain;
    bool with_loopback_http;
  };
  // The scheme is matched without regard to case. The argument changes the result for loopback
  // hosts alone, and a blank or line feed spoils even an https address.
  const Case cases[] = {
      {"https://downloads.example.test/v9", true, true},
      {"HTTPS://downloads.example.test/v9", true, true},
      {"http://downloads.example.test/v9", false, false},
      {"http://127.0.0.1:8787/v9", false, true},
      {"http://[::1]/v9", false, true},
      {"http://127.0.0.1@evil.test/v9", false, false},
      {"javascript:alert(1)", false, false},
      {"file:///etc/passwd", false, false},
      {"https://downloads.example.test/a b", false, false},
      {"https://downloads.example.test/\n", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_openable_download(c.url, false), c.plain) << c.url;
    EXPECT_EQ(is_openable_download(c.url, true), c.with_loopback_http) << c.url;
  }
}

TEST_F(UpdateCheckTest, EachManifestGivesItsOutcome) {
  EXPECT_EQ(check(200, std::string(kNewer)).outcome, UpdateCheck::Outcome::kAvailable);
  // An empty platforms object is no error here, because a version that is not newer settles the
  // outcome before a download is needed.
  EXPECT_EQ(check(200, R"({"version": "1.7.0", "platforms": {}})").outcome, UpdateCheck::Outcome::kUpToDate);
  EXPECT_EQ(check(200, R"({"version": "1.6.9"})").outcome, UpdateCheck::Outcome::kUpToDate);
  EXPECT_EQ(check(204, "").outcome, UpdateCheck::Outcome::kUpToDate);
  struct Bad {
    int status;
    const char* body;
    const char* error;
  };
  // Each manifest with status 200 gets one stage further than the one before: parsing, object,
  // version, platform entry, then address, where the number 5 is not accepted as a string.
  const Bad bad[] = {
      {200, R"({"version": 9, "platforms": )", "the release manifest is not valid JSON"},
      {200, R"(["9.0.0"])", "the release manifest is not a JSON object"},
      {200, R"({"version": "soon"})", "the release manifest has an invalid version soon"},
      {200, R"({"version": "9.0.0", "platforms": {"darwin-aarch64": {}}})",
       "the release manifest has no release for linux-x86_64"},
      {200, R"({"version": "9.0.0", "platforms": {"linux-x86_64": {"url": 5}}})",
       "the release manifest has no download address for linux-x86_64"},
      {500, "", "http://127.0.0.1:8787/update answered status 500"},
  };
  for (const auto& b : bad) {
    auto c = check(b.status, b.body);
    EXPECT_EQ(c.outcome, UpdateCheck::Outcome::kError) << b.body;
    EXPECT_THAT(c.error, HasSubstr(b.error)) << b.body;
  }
  // A failed request has no status at all, and its text is kept behind a prefix naming the
  // endpoint.
  fake_.http_answer = fail("Could not connect to 127.0.0.1: Connection refused");
  auto unreachable = check_for_update(fake_, kSettings, "1.7.0");
  EXPECT_EQ(unreachable.outcome, UpdateCheck::Outcome::kError);
  EXPECT_EQ(unreachable.error,
            "could not reach http://127.0.0.1:8787/update: Could not connect to 127.0.0.1: Connection refused");

  // The count is taken after the checks above, so only a request made by the next call could
  // change it.
  const auto asked = fake_.http_calls().size();
  auto wrong = check_for_update(fake_, {"http://releases.example.test/update", "linux-x86_64", false}, "1.7.0");
  EXPECT_EQ(wrong.outcome, UpdateCheck::Outcome::kInitError);
  EXPECT_EQ(fake_.http_calls().size(), asked) << "a plain-http endpoint elsewhere is never asked";
}

TEST_F(UpdateCheckTest, FailuresAndNoUpdateEmitTheirEventsAndLines) {
  listen_to_all();
  // The results are built by hand, so this covers reporting alone and no request is involved.
  auto failed = report({UpdateCheck::Outcome::kError, "could not reach x: refused", {}});
  EXPECT_EQ(failed.err, "[Updater] Update check failed: could not reach x: refused (App's current version: 1.7.0)\n");
  auto init = report({UpdateCheck::Outcome::kInitError, "no endpoint", {}});
  EXPECT_EQ(init.err, "[Updater] Failed to get updater instance: no endpoint (App's current version: 1.7.0)\n");
  auto none = report({UpdateCheck::Outcome::kUpToDate, "", {}});
  EXPECT_EQ(none.out, "[Updater] No update available. (App's current version: 1.7.0)\n");
  ASSERT_EQ(fake_.deliveries.size(), 3u);
  EXPECT_EQ(fake_.deliveries[0].event, "app://update-error");
  // Payloads are JSON text: a message arrives as a quoted string, and the event without details
  // carries null.
  EXPECT_EQ(fake_.deliveries[0].payload_json, R"("could not reach x: refused")");
  EXPECT_EQ(fake_.deliveries[1].event, "app://updater-init-error");
  EXPECT_EQ(fake_.deliveries[1].payload_json, R"("no endpoint")");
  EXPECT_EQ(fake_.deliveries[2].event, "app://update-not-available");
  EXPECT_EQ(fake_.deliveries[2].payload_json, "null");
  EXPECT_FALSE(fake_.dialog.has_value());
}

TEST_F(UpdateCheckTest, ANewerReleaseAsksInPlainTextAndAnnouncesWhileTheDialogIsOpen) {
  listen_to_all();
  auto lines = report(check(200, std::string(kNewer)));
  // The console shows the line feed in the notes as a backslash and an n, which keeps the notes on
  // one line, while the dialog below gets the real line break.
  EXPECT_EQ(lines.out,
            "[Updater] Update available! New version: 9.0.0, App's current version: 1.7.0\n"
            "[Updater] Manifest also indicates current version as: 1.7.0\n"
            "[Updater] Update date from manifest: 2026-12-01T10:00:00Z\n"
            "[Updater] Update details (notes): Faster start.\\n%s {} <b>bold</b>\n"
            "[Updater] Update available for target: linux-x86_64. Download URL: https://downloads.example.test/v9\n");
  ASSERT_TRUE(fake_.dialog.has_value());
  EXPECT_EQ(fake_.dialog->title, "Update Available: Version 9.0.0");
  EXPECT_EQ(fake_.dialog->message,
            "A new version of Vornel (9.0.0) is available. You are currently on version 1.7.0.\n\nRelease notes:\n"
            "Faster start.\n%s {} <b>bold</b>\n\nWould you like to go to the download page?");
  EXPECT_EQ(fake_.dialog->first_button, "Download");
  EXPECT_EQ(fake_.dialog->second_button, "Cancel");
  // Checked before answer() runs, which proves that the page hears of the release without waiting
  // for the user's choice.
  ASSERT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_EQ(fake_.deliveries[0].event, "app://update-available-manual");
  // Compared as text, so the order of the keys matters as well as their values.
  EXPECT_EQ(fake_.deliveries[0].payload_json,
            R"({"version":"9.0.0","current_version":"1.7.0","date":"2026-12-01T10:00:00Z",)"
            R"("body":"Faster start.\n%s {} <b>bold</b>","download_url":"https://downloads.example.test/v9",)"
            R"("target":"linux-x86_64"})");

  auto downloaded = answer(true);
  EXPECT_EQ(downloaded.out, "[Updater] User chose to download. Opening URL: https://downloads.example.test/v9\n");
  EXPECT_THAT(fake_.calls, ElementsAre("dialog Update Available: Version 9.0.0", "open https://downloads.example.test/v9"));
}

TEST_F(UpdateCheckTest, WithoutNotesOrDateTheDefaultsShow) {
  listen_to("app://update-available-manual");
  auto lines = report(check(200, R"({"version": "1.8.0", "platforms": {"linux-x86_64": {"url": "https://d.test/1.8"}}})"));
  EXPECT_THAT(lines.out, Not(HasSubstr("notes")));
  EXPECT_THAT(lines.out, Not(HasSubstr("Update date")));
  // The dialog fills in a sentence for missing notes, whereas the page receives null and can
  // choose its own wording.
  EXPECT_THAT(fake_.dialog->message, HasSubstr("Release notes:\nNo specific details provided.\n\n"));
  EXPECT_THAT(fake_.deliveries[0].payload_json, HasSubstr(R"("date":null,"body":null,)"));

  // An unreadable date does not stop the release from being offered: it costs one line on stderr
  // and puts a fixed text in the payload. This is the second delivery, hence index 1 below.
  auto bad_date = report(check(200, R"({"version": "1.8.0", "pub_date": "soon",
      "platforms": {"linux-x86_64": {"url": "https://d.test/1.8"}}})"));
  EXPECT_EQ(bad_date.err, "[Updater] Error formatting date: not an RFC 3339 time\n");
  EXPECT_THAT(fake_.deliveries[1].payload_json, HasSubstr(R"("date":"Invalid date format")"));
}

TEST_F(UpdateCheckTest, CancelOnlyWritesItsLine) {
  report(check(200, std::string(kNewer)));
  auto cancelled = answer(false);
  EXPECT_EQ(cancelled.out, "[Updater] Download dialog 'Cancel' button clicked or dialog closed.\n");
  // The list is matched in full, so an opened address would fail here.
  EXPECT_THAT(fake_.calls, ElementsAre("dialog Update Available: Version 9.0.0"));
}

// The address is judged when the user chooses to download, not during the check, so the dialog
// still opens for these manifests. Under kSettings even the loopback http address is refused.
TEST_F(UpdateCheckTest, DownloadOpensOnlyAnHttpsAddress) {
  for (const char* url : {"http://downloads.example.test/v9", "http://127.0.0.1:8787/v9", "file:///etc/passwd"}) {
    // Without this, the exact match at the end of the loop would also see the dialogs of earlier
    // rounds.
    fake_.calls.clear();
    report(check(200, R"({"version": "9.0.0", "platforms": {"linux-x86_64": {"url": ")" + std::string(url) + R"("}}})"));
    auto refused = answer(true);
    EXPECT_EQ(refused.err, "[Updater] Refused to open download URL " + std::string(url) +
                               ": only https addresses are opened\n");
    EXPECT_THAT(refused.out, IsEmpty());
    EXPECT_THAT(fake_.calls, ElementsAre("dialog Update Available: Version 9.0.0")) << url;
  }
}

TEST_F(UpdateCheckTest, ThePagesCheckAnswersThePayloadOrNull) {
  // The reply comes through a task posted to the loop, so that one task is run, waiting up to five
  // seconds, before the answer is read. The callback holds answered by reference and therefore has
  // to run before this lambda returns.
  const auto page_check = [&]() {
    constexpr std::string_view token = "0123456789abcdef";
    const Json message{{"token", token}, {"cmd", "plugin:updater|check"}, {"args", nullptr}};
    std::optional<Result<Json>> answered;
    handle_page_message(*shell_, {"main", true}, message.dump(), token,
                        [&](Result<Json> r) { answered.emplace(std::move(r)); });
    EXPECT_EQ(fake_.run_posted(1, std::chrono::seconds(5)), 1u);
    return answered;
  };
  fake_.http_answer = HttpAnswer{200, std::string(kNewer)};
  auto newer = page_check();
  // Tells no reply at all from a reply that is an error. Both must be ruled out before the double
  // dereference, which goes through the optional and then the Result.
  ASSERT_TRUE(newer && newer->ok());
  EXPECT_EQ((**newer)["version"], "9.0.0");
  fake_.http_answer = HttpAnswer{204, ""};
  auto none = page_check();
  ASSERT_TRUE(none && none->ok());
  // Being up to date is a successful reply of null, while a failed request below is an error
  // reply.
  EXPECT_EQ(**none, Json(nullptr));
  fake_.http_answer = fail("refused");
  auto failed = page_check();
  ASSERT_TRUE(failed && !failed->ok());
  EXPECT_THAT(failed->error(), HasSubstr("refused"));
  // A check asked for by the page leaves the asking to the page: even the newer release above
  // opened no dialog.
  EXPECT_FALSE(fake_.dialog.has_value());
}

}  // namespace
}  // namespace vornel
