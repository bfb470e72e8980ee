/*
 * Sends named commands with JSON arguments through the dispatcher and checks whether the name is
 * taken, what the reply holds, and what changes in the fixture's shell, settings file and recorded
 * calls. Most tests use call(), which returns as soon as dispatching does, so it can only show
 * replies given by then. The last two tests pass dispatch_from a table of their own with task
 * commands. Those replies wait until run_posted runs them on the test's thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/dispatcher.h"
#include "read_file.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;

// Starts out as a failure, so a command that is refused or has not replied yet cannot pass for a
// success.
struct Answer {
  bool taken = false;
  bool answered = false;
  Result<Json> result = fail("not answered");
};

class DispatcherTest : public ShellTest {
 protected:
  Answer call(std::string_view name, const Json& args) {
    Answer answer;
    // The reply is caught by reference into the local `answer`, so `answered` and `result` only
    // mean something for commands that reply before dispatch_command returns. Later replies need
    // storage that outlives the dispatch, as the task tests below have.
    answer.taken = dispatch_command(*shell_, name, args, [&answer](Result<Json> r) {
      answer.answered = true;
      answer.result = std::move(r);
    });
    return answer;
  }
};

TEST_F(DispatcherTest, MatchesNamesExactlyWithinTheLengthBounds) {
  struct Case {
    std::string name;
    bool taken;
  };
  // Near misses differ by case, a trailing space or one missing letter. The longest accepted name
  // here has 32 characters; the row with an extra underscore and the row of repeated letters both
  // have 33.
  const Case cases[] = {
      {"greet", true},
      {"Greet", false},
      {"greet ", false},
      {"gree", false},
      {"get_close_to_tray", true},
      {"get_close_to_tra", false},
      {"open_notification_settings", true},
      {std::string(33, 'a'), false},
      {"", false},
      {"vpn_start", true},
      {"vpn_split_engine_query_processes", true},
      {"vpn_split_engine_query_processes_", false},
  };
  for (const auto& c : cases) {
    // Every name gets the same arguments, whether they suit the command or not, because only
    // `taken` is compared.
    EXPECT_EQ(call(c.name, Json{{"name", "x"}}).taken, c.taken) << '"' << c.name << '"';
  }
}

TEST_F(DispatcherTest, RejectsBadArgumentsBeforeRunning) {
  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  // An empty `error` means the call must succeed. The key `Enabled` counts as missing because keys
  // are matched by case, and null is a wrong type rather than a missing value. An array is refused
  // as a whole, so that message names no argument.
  const Case cases[] = {
      {"greet", Json::object(), "invalid args `name` for command `greet`: command greet missing required key name"},
      {"greet", Json{{"name", 5}},
       "invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"},
      {"set_start_minimized", Json{{"enabled", "yes"}},
       "invalid args `enabled` for command `set_start_minimized`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"set_start_minimized", Json{{"enabled", nullptr}},
       "invalid args `enabled` for command `set_start_minimized`: invalid type: null, expected a boolean"},
      {"set_start_minimized", Json::array({true}),
       "invalid args for command `set_start_minimized`: invalid type: sequence, expected a map of named arguments"},
      {"set_autostart_enabled", Json{{"Enabled", true}},
       "invalid args `enabled` for command `set_autostart_enabled`: command set_autostart_enabled missing "
       "required key enabled"},
      {"greet", Json{{"name", std::string(1000, 'x')}}, ""},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, c.args);
    // Bad arguments do not make a name untaken: the dispatcher still returns true, and the refusal
    // arrives through the reply.
    ASSERT_TRUE(answer.taken && answer.answered) << c.command;
    if (c.error.empty()) {
      EXPECT_TRUE(answer.result.ok()) << c.command;
    } else {
      ASSERT_FALSE(answer.result.ok()) << c.command << " " << c.args.dump();
      EXPECT_EQ(answer.result.error(), c.error);
    }
  }
  // Checked after all the rows: no file, no changed flag and no recorded call means that the
  // refused commands never got as far as their effects.
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_FALSE(shell_->flags.start_minimized);
  EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(DispatcherTest, SmallCommandsAnswer) {
  shell_->flags.close_to_tray = true;
  // The flag was set directly on the shell, so this getter has to read the live value. The
  // untouched flag below still reads false.
  EXPECT_EQ(call("get_close_to_tray", {}).result.value(), Json(true));
  EXPECT_EQ(call("get_start_minimized", {}).result.value(), Json(false));
  // Having no track is a successful reply that holds null, not an error, and asking a second time
  // gives the same.
  EXPECT_EQ(call("get_spotify_track", {}).result.value(), Json(nullptr));
  EXPECT_EQ(call("get_spotify_track", {}).result.value(), Json(nullptr));
  EXPECT_THAT(call("greet", Json{{"name", "Ada"}}).result.value().get<std::string>(), ::testing::HasSubstr("Ada"));
}

TEST_F(DispatcherTest, SetStartMinimizedSavesBothFlagsAndLogs) {
  // The flag that is not being changed is set first, so the saved text shows that a save writes
  // both flags and does not reset the other one.
  shell_->flags.close_to_tray = true;
  ::testing::internal::CaptureStdout();
  auto answer = call("set_start_minimized", Json{{"enabled", true}});
  // Output is taken back before the first ASSERT, since a failing ASSERT leaves the test at once
  // and would leave stdout captured.
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer.result.ok());
  EXPECT_EQ(answer.result.value(), Json(nullptr));
  EXPECT_TRUE(shell_->flags.start_minimized);
  // The text is compared byte for byte: two-space indentation and no newline at the end.
  EXPECT_EQ(read_settings(), "{\n  \"close_to_tray\": true,\n  \"start_minimized\": true\n}");
  EXPECT_EQ(out, "[Desktop] Start minimized set to: true\n");
}

TEST_F(DispatcherTest, SetStartMinimizedReportsAFailedSaveAndKeepsTheOldValue) {
  fake_.config = scratch_ / "file-not-folder" / "config";
  // A regular file stands where the config folder's parent should be, so creating the folder fails
  // with error 20. Unlike a permission bit, this also stops root.
  std::ofstream(scratch_ / "file-not-folder") << "x";
  auto answer = call("set_start_minimized", Json{{"enabled", true}});
  ASSERT_FALSE(answer.result.ok());
  EXPECT_EQ(answer.result.error(), "Couldn't save the start-minimized setting: cannot create " +
                                       (scratch_ / "file-not-folder" / "config").string() +
                                       ": Not a directory (os error 20)");
  // The flag in memory must not run ahead of the disk: when the save fails, it stays at false.
  EXPECT_FALSE(shell_->flags.start_minimized);
}

TEST_F(DispatcherTest, SavingReplacesALinkAtTheSettingsFileInsteadOfWritingThroughIt) {
  const auto elsewhere = scratch_ / "elsewhere";
  std::ofstream(elsewhere) << "keep";
  // The folder has to exist before a link can be planted in it, as no save has created it yet.
  std::filesystem::create_directories(*fake_.config);
  std::filesystem::create_symlink(elsewhere, settings_file());
  ::testing::internal::CaptureStdout();
  auto answer = call("set_start_minimized", Json{{"enabled", true}});
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answer.result.ok()) << answer.result.error();
  // is_symlink looks at the link itself. Reading the settings would follow a link, so the right
  // content alone could not tell a replaced link from one written through.
  EXPECT_FALSE(std::filesystem::is_symlink(settings_file()));
  EXPECT_EQ(read_settings(), "{\n  \"close_to_tray\": false,\n  \"start_minimized\": true\n}");
  EXPECT_EQ(read_file(elsewhere), "keep");
}

TEST_F(DispatcherTest, AutostartGoesThroughTheLoginItem) {
  EXPECT_EQ(call("set_autostart_enabled", Json{{"enabled", true}}).result.value(), Json(nullptr));
  EXPECT_EQ(call("get_autostart_enabled", {}).result.value(), Json(true));
  // Set only after two good calls, so the same query first answers true and then fails. The
  // failing query is recorded as well, which is why the list ends with two equal entries.
  fake_.autostart_error = "cannot write entry";
  auto failed = call("get_autostart_enabled", {});
  ASSERT_FALSE(failed.result.ok());
  EXPECT_EQ(failed.result.error(), "cannot write entry");
  EXPECT_THAT(fake_.calls, ElementsAre("autostart set true", "autostart is_enabled", "autostart is_enabled"));
}

TEST_F(DispatcherTest, NotificationSettingsOpenerFollowsTheDesktop) {
  struct Case {
    const char* desktop;
    bool spawn_fails;
    bool answer;
    std::vector<std::string> calls;
  };
  // GNOME is recognised as one part of a colon-separated list. When the KDE program fails to
  // start, the answer is false after that single attempt, with no other program tried. An unknown
  // or unset desktop starts nothing.
  const Case cases[] = {
      {"ubuntu:GNOME", false, true, {"spawn gnome-control-center notifications"}},
      {"KDE", false, true, {"spawn systemsettings kcm_notifications"}},
      {"KDE", true, false, {"spawn systemsettings kcm_notifications"}},
      {"XFCE", false, false, {}},
      {nullptr, false, false, {}},
  };
  for (const auto& c : cases) {
    // A null desktop stands for a variable that is not set at all, which differs from an empty
    // one.
    if (c.desktop) {
      ::setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
    } else {
      ::unsetenv("XDG_CURRENT_DESKTOP");
    }
    // The fake keeps adding to its calls, and its spawn error stays until replaced, so both are
    // set afresh for each row. Otherwise the failure from the third row would carry over.
    fake_.calls.clear();
    fake_.spawn_error = c.spawn_fails ? std::optional<std::string>("no such program") : std::nullopt;
    EXPECT_EQ(call("open_notification_settings", {}).result.value(), Json(c.answer)) << (c.desktop ? c.desktop : "");
    EXPECT_EQ(fake_.calls, c.calls);
  }
}

TEST_F(DispatcherTest, TaskCommandsRunOnTheRunTimeAndAnswerOnTheMainThread) {
  // Static, so the task's lambda can write to it without a capture.
  static std::thread::id ran_on;
  const TaskCommand tasks[] = {{"slow_task", [](const Json& args, TaskServices&) -> Result<Json> {
                              ran_on = std::this_thread::get_id();
                              if (!args.contains("n")) return fail("no n");
                              return Json(args.at("n").get<int>() * 2);
                            }}};
  const CommandTable table{{}, tasks};
  std::vector<Result<Json>> answers;
  auto collect = [&answers](Result<Json> r) { answers.push_back(std::move(r)); };
  // Doubles the number, so 21 gives 42. The next dispatch lacks `n` and is still taken, as its
  // failure comes from inside the task. The third name is not in the table, so only two replies
  // are due.
  EXPECT_TRUE(dispatch_from(table, *shell_, "slow_task", Json{{"n", 21}}, collect));
  EXPECT_TRUE(dispatch_from(table, *shell_, "slow_task", Json::object(), collect));
  EXPECT_FALSE(dispatch_from(table, *shell_, "slow_tasks", Json::object(), collect));
  EXPECT_TRUE(answers.empty());  // nothing is answered before the main thread runs the replies
  ASSERT_EQ(fake_.run_posted(2, std::chrono::seconds(5)), 2u);
  ASSERT_EQ(answers.size(), 2u);
  // The two tasks may finish in either order, so the value and the error are told apart by ok(),
  // not by position.
  const bool first_is_value = answers[0].ok();
  const auto& value = first_is_value ? answers[0] : answers[1];
  const auto& error = first_is_value ? answers[1] : answers[0];
  EXPECT_EQ(value.value(), Json(42));
  EXPECT_EQ(error.error(), "no n");
  EXPECT_TRUE(ran_on != std::this_thread::get_id());
}

TEST_F(DispatcherTest, RepliesThatArriveAfterShutdownBeganAreDropped) {
  const TaskCommand tasks[] = {{"quick_task", [](const Json&, TaskServices&) -> Result<Json> { return Json(1); }}};
  bool answered = false;
  ASSERT_TRUE(dispatch_from(CommandTable{{}, tasks}, *shell_, "quick_task", Json::object(),
                            [&answered](Result<Json>) { answered = true; }));
  // Set after the task was dispatched but before its reply is run. The posted step still runs and
  // is counted below; it just must not call the callback.
  shell_->shutting_down = true;
  ASSERT_EQ(fake_.run_posted(1, std::chrono::seconds(5)), 1u);
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace vornel
