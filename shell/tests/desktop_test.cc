/*
 * Follows the desktop settings from a command through the flags in shell_->flags to the settings
 * file, and then on to what closing a window does. The fake platform records calls, visible
 * windows, notifications and the exit status, and can be told to fail the tray or a notification.
 * Later tests cover the window commands, the resize event and notifications. Commands that print
 * are run inside capture(), which hands back the stdout and stderr text to compare.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "main/desktop_settings.h"
#include "main/window_events.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a shell over fake_, with its settings under scratch_.
class DesktopTest : public ShellTest {
 protected:
  // Names the calling window, which the window and event commands need to know whose request they
  // serve.
  Result<Json> page(std::string cmd, Json args = Json::object(), std::string window = "main") {
    return page_call(std::move(window), std::move(cmd), std::move(args));
  }
  // The settings file is compared byte for byte, so this fixes the key order, the two-space indent
  // and the missing final newline. Doubled braces are fmt's way to write a single one.
  std::string saved(bool close_to_tray, bool start_minimized) {
    return fmt::format("{{\n  \"close_to_tray\": {},\n  \"start_minimized\": {}\n}}", close_to_tray, start_minimized);
  }
};

TEST_F(DesktopTest, EnablingCloseToTrayBuildsTheTrayOnceAndSavesEachTime) {
  // The second round repeats the same request: it logs and saves again, but the tray that exists
  // is kept, so the call list below holds one "tray create".
  for (int i = 0; i < 2; ++i) {
    auto l = capture([&] { EXPECT_EQ(run_command("set_close_to_tray", {{"enabled", true}}).value(), Json(nullptr)); });
    EXPECT_EQ(l.out,
              "[Desktop] Close to tray set to: true\n"
              "[Desktop] Tray icon ensured (close_to_tray enabled at runtime)\n");
    EXPECT_EQ(read_settings(), saved(true, false));
  }
  EXPECT_THAT(fake_.calls, ElementsAre("tray create"));
  EXPECT_TRUE(shell_->flags.close_to_tray);
}

TEST_F(DesktopTest, DisablingKeepsTheTrayAndClosingMainThenEndsTheProgram) {
  capture([&] { ASSERT_TRUE(run_command("set_close_to_tray", {{"enabled", true}}).ok()); });
  auto l = capture([&] { EXPECT_EQ(run_command("set_close_to_tray", {{"enabled", false}}).value(), Json(nullptr)); });
  EXPECT_EQ(l.out, "[Desktop] Close to tray set to: false\n");
  EXPECT_EQ(read_settings(), saved(false, false));
  EXPECT_TRUE(shell_->flags.tray_created);
  // False lets the window close, and with it the program ends; true would mean the close was
  // turned into hiding the window.
  capture([&] { EXPECT_FALSE(on_close_requested(*shell_, "main")); });
  EXPECT_EQ(fake_.exit_status, 0);
}

// Starts with both settings on, so that switching one back off can be told from resetting the
// file: start_minimized must survive in memory and on disk.
TEST_F(DesktopTest, ATrayThatCannotBeBuiltTurnsCloseToTrayBackOff) {
  write_settings(saved(true, true));
  capture([&] { load_desktop_settings(*shell_); });
  fake_.tray_error = "the desktop shows no tray icons";
  // A Result has to start with something; "not run" shows up in the output if the command never
  // set it.
  Result<Json> answer = fail("not run");
  auto l = capture([&] { answer = run_command("set_close_to_tray", {{"enabled", true}}); });
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Couldn't create the tray icon: the desktop shows no tray icons");
  EXPECT_EQ(l.err, "[Desktop] Failed to create tray icon on enable: the desktop shows no tray icons\n");
  EXPECT_FALSE(shell_->flags.close_to_tray);
  EXPECT_TRUE(shell_->flags.start_minimized);
  EXPECT_EQ(read_settings(), saved(false, true));
  // Nothing is left that would hide main for good.
  capture([&] { EXPECT_FALSE(on_close_requested(*shell_, "main")); });
  EXPECT_EQ(fake_.exit_status, 0);
}

TEST_F(DesktopTest, AFailedSaveIsAnErrorAndKeepsTheOldValue) {
  // The config folder's parent is a regular file, so creating the folder fails with ENOTDIR, which
  // is error 20 on Linux.
  fake_.config = scratch_ / "file-not-folder" / "config";
  std::ofstream(scratch_ / "file-not-folder") << "x";
  auto answer = run_command("set_close_to_tray", {{"enabled", true}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Couldn't save the close-to-tray setting: cannot create " +
                                (scratch_ / "file-not-folder" / "config").string() +
                                ": Not a directory (os error 20)");
  // A setting that couldn't be saved must not take effect for this run either, or the page and the
  // file would disagree.
  EXPECT_FALSE(shell_->flags.close_to_tray);
}

TEST_F(DesktopTest, TheSettingsFileRoundTripsThroughAFreshStart) {
  struct Case {
    std::optional<std::string> file;  // none: no file at all
    bool close_to_tray;
    bool start_minimized;
  };
  // A missing, a cut-off and an empty file all load as both settings off, without stopping the
  // start.
  const Case cases[] = {
      {std::nullopt, false, false},
      {"{\"close_to_tray\": tru", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(*fake_.config);
    if (c.file) write_settings(*c.file);
    // A new Shell stands for a new start: it shares the platform and so the config folder, but
    // none of the flags in memory.
    Shell fresh(fake_.platform(), context_, runtime_);
    capture([&] { load_desktop_settings(fresh); });
    EXPECT_EQ(fresh.flags.close_to_tray, c.close_to_tray) << c.file.value_or("(none)");
    EXPECT_EQ(fresh.flags.start_minimized, c.start_minimized) << c.file.value_or("(none)");
    // A broken file is replaced whole by the next save.
    fresh.flags.start_minimized = true;
    ASSERT_TRUE(save_desktop_settings(fresh).ok());
    Shell next(fake_.platform(), context_, runtime_);
    capture([&] { load_desktop_settings(next); });
    EXPECT_FALSE(next.flags.close_to_tray);
    EXPECT_TRUE(next.flags.start_minimized);
  }
}

// Root writes into read-only folders, so the file is made unwritable by a folder in its place.
TEST_F(DesktopTest, AnUnwritableSettingsFileFailsTheSaveWithTheReasonAndKeepsTheFlag) {
  // Creates a folder at the settings file's own path, with another inside it, so the save can
  // neither write to that path nor replace it by a file.
  std::filesystem::create_directories(settings_file() / "in-the-way");
  auto answer = run_command("set_start_minimized", {{"enabled", true}});
  ASSERT_FALSE(answer.ok());
  EXPECT_THAT(answer.error(), ::testing::StartsWith("Couldn't save the start-minimized setting: "));
  EXPECT_THAT(answer.error(), ::testing::HasSubstr("(os error "));
  EXPECT_FALSE(shell_->flags.start_minimized);
  EXPECT_TRUE(std::filesystem::is_directory(settings_file() / "in-the-way"));
}

// The flag alone doesn't hide the window: a tray has to exist first, since it's the way back. If
// building it fails, the close ends the program.
TEST_F(DesktopTest, ThePageCloseFollowsCloseToTray) {
  struct Case {
    bool close_to_tray;
    bool tray_fails;
    std::vector<std::string> calls;
    std::optional<int> exit_status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {false, false, {"exit 0"}, 0, "[Desktop] Custom close → exiting app\n", ""},
      {true, false, {"tray create", "hide main"}, std::nullopt, "[Desktop] Custom close → hidden to tray\n", ""},
      {true,
       true,
       {"tray create", "exit 0"},
       0,
       "",
       "[Desktop] Tray create-on-close failed: no tray host — closing normally to avoid stranding the window\n"},
  };
  for (const auto& c : cases) {
    // A fresh platform for each case, so the calls and the exit status of the one before don't
    // count.
    FakePlatform fake;
    fake.config = scratch_ / "config";
    if (c.tray_fails) fake.tray_error = "no tray host";
    Shell shell(fake.platform(), context_, runtime_);
    // Set directly and not through the command, which would have built the tray already; this way
    // the close has to build it.
    shell.flags.close_to_tray = c.close_to_tray;
    Result<Json> answer = fail("not run");
    auto l = capture([&] {
      ASSERT_TRUE(dispatch_command(shell, "handle_close_request", Json::object(),
                                   [&](Result<Json> r) { answer = std::move(r); }));
    });
    EXPECT_EQ(answer.value(), Json(nullptr));
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_EQ(fake.exit_status, c.exit_status);
    EXPECT_EQ(l.out, c.out);
    EXPECT_EQ(l.err, c.err);
  }
}

TEST_F(DesktopTest, ThePageCloseWithoutMainDoesNothing) {
  // With close-to-tray on and no main window there is nothing to hide, so not even the tray is
  // built and the program doesn't exit.
  fake_.windows.erase("main");
  shell_->flags.close_to_tray = true;
  auto l = capture([&] { EXPECT_EQ(run_command("handle_close_request").value(), Json(nullptr)); });
  EXPECT_THAT(fake_.calls, IsEmpty());
  EXPECT_EQ(l.out, "");
}

TEST_F(DesktopTest, HiddenToTrayShowRestoresAndQuitEndsWithZero) {
  capture([&] { ASSERT_TRUE(run_command("set_close_to_tray", {{"enabled", true}}).ok()); });
  // Makes main visible first, so that its absence after the close shows it was hidden.
  ASSERT_TRUE(fake_.show("main").ok());
  capture([&] { EXPECT_TRUE(on_close_requested(*shell_, "main")); });
  EXPECT_FALSE(fake_.visible.contains("main"));
  fake_.tray->on_menu_item("show");
  EXPECT_TRUE(fake_.visible.contains("main"));
  EXPECT_FALSE(fake_.exit_status.has_value());
  // Quitting clears the flag so that closing is no longer turned into hiding. It's cleared in
  // memory and not saved: the file checked below still has close-to-tray on for the next start.
  capture([&] { on_quit_signal(*shell_); });
  EXPECT_EQ(fake_.exit_status, 0);
  EXPECT_FALSE(shell_->flags.close_to_tray);
  EXPECT_EQ(read_settings(), saved(true, false));
}

TEST_F(DesktopTest, TheTitleBarsWindowCommandsReachTheCallersWindow) {
  // The order matters, as each step builds on the window state left by the ones before:
  // is_maximized answers false, true after the first toggle, and false again after the second.
  const std::pair<std::string, Json> steps[] = {
      {"minimize", nullptr},
      {"is_maximized", false},
      {"toggle_maximize", nullptr},
      {"is_maximized", true},
      {"internal_toggle_maximize", nullptr},
      {"is_maximized", false},
      {"set_fullscreen", nullptr},
      {"is_fullscreen", true},
      {"start_dragging", nullptr},
      {"close", nullptr},
  };
  for (const auto& [name, want] : steps) {
    const Json args = name == "set_fullscreen" ? Json{{"value", true}} : Json::object();
    auto answer = page("plugin:window|" + name, args);
    ASSERT_TRUE(answer.ok()) << name << ": " << answer.error();
    EXPECT_EQ(answer.value(), want) << name;
  }
  // A toggle asks for the state before it acts, so each one leaves two entries: "is_maximized
  // main" and then "maximize main" or "unmaximize main".
  EXPECT_THAT(fake_.calls,
              ElementsAre("minimize main", "is_maximized main", "is_maximized main", "maximize main",
                          "is_maximized main", "is_maximized main", "unmaximize main", "is_maximized main",
                          "set_fullscreen main true", "is_fullscreen main", "begin_drag main", "close main"));
  EXPECT_EQ(page("plugin:window|set_fullscreen").error(),
            "invalid args `value` for command `plugin:window|set_fullscreen`: command plugin:window|set_fullscreen "
            "missing required key value");
  // A label in the arguments picks another window than the caller's; an unknown one is an error
  // and doesn't fall back to the caller.
  EXPECT_EQ(page("plugin:window|is_maximized", {{"label", "settings"}}).error(), "window settings not found");
}

// Both pages listen to the same event name, but unlike an emit from a page this one goes to a
// single window, so overlay's handler 9 isn't called.
TEST_F(DesktopTest, AResizeReachesOnlyTheResizedWindowsPage) {
  ASSERT_TRUE(page("plugin:event|listen", {{"event", "window://resize"}, {"handler", 4}}).ok());
  ASSERT_TRUE(page("plugin:event|listen", {{"event", "window://resize"}, {"handler", 9}}, "overlay").ok());
  on_window_resized(*shell_, "main", PixelSize{1280, 800});
  ASSERT_EQ(fake_.deliveries.size(), 1u);
  EXPECT_EQ(fake_.deliveries[0].window, "main");
  EXPECT_THAT(fake_.deliveries[0].handlers, ElementsAre(4));
  EXPECT_EQ(fake_.deliveries[0].payload_json, R"({"width":1280,"height":800})");
}

TEST_F(DesktopTest, NotificationsReadAsGrantedAndCarryTitleAndBody) {
  EXPECT_EQ(page("plugin:notification|is_permission_granted").value(), Json(true));
  EXPECT_EQ(page("plugin:notification|request_permission").value(), Json("granted"));
  // Markup characters in the body must reach the platform unchanged, so this layer neither escapes
  // nor strips them.
  const Json options{{"title", "ana"}, {"body", "<b>hi</b> & bye"}};
  EXPECT_EQ(page("plugin:notification|notify", {{"options", options}}).value(), Json(nullptr));
  EXPECT_EQ(page("plugin:notification|notify", {{"options", {{"title", "no body"}}}}, "overlay").value(),
            Json(nullptr));
  ASSERT_EQ(fake_.notifications.size(), 2u);
  EXPECT_EQ(fake_.notifications[0].title, "ana");
  EXPECT_EQ(fake_.notifications[0].body, "<b>hi</b> & bye");
  // A notification without a body is accepted and carries an empty one.
  EXPECT_EQ(fake_.notifications[1].body, "");
  EXPECT_EQ(page("plugin:notification|notify", {{"options", "text"}}).error(),
            "invalid args `options` for command `plugin:notification|notify`: invalid type: string \"text\", "
            "expected an object");
}

// The same reason goes to the page as the answer and to stderr with the "[Notification]" prefix.
TEST_F(DesktopTest, AFailingNotifyIsLoggedAndAnswered) {
  fake_.notify_error = "the notification server refused it: no server";
  Result<Json> answer = fail("not run");
  auto l = capture([&] { answer = page("plugin:notification|notify", {{"options", {{"title", "t"}}}}); });
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Failed to show a notification: the notification server refused it: no server");
  EXPECT_EQ(l.err, "[Notification] Failed to show a notification: the notification server refused it: no server\n");
}

}  // namespace
}  // namespace vornel
