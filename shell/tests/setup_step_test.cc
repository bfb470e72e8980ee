/*
 * Checks the start-up step and what follows from the desktop settings it reads. Set-up loads the
 * settings, builds the tray if asked, shows the main window, perhaps minimises it, and starts an
 * update check whose result comes back later as posted work. A missing window, a failed tray or
 * unreadable settings are not allowed to stop it. The later tests use the tray menu and close
 * requests, where the same flags decide between hiding and exiting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/desktop_settings.h"
#include "main/setup_step.h"
#include "main/window_events.h"
#include "main/tray_icon.h"
#include "shell_fixture.h"

namespace vornel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class SetupStepTest : public ShellTest {};

// Set-up prints these two lines even when there is no settings file, so exact comparisons of its
// output must include them.
constexpr std::string_view kUpdateLines =
    "[Updater] Current app version from package_info: 1.7.0\n"
    "[Updater] Checking for updates (endpoints are configured in the application manifest)...\n";

TEST_F(SetupStepTest, WithoutASettingsFileShowsMainAndNothingElse) {
  // An ASSERT inside the lambda leaves only the lambda, so the checks below still run after a
  // failure.
  auto c = capture([&] { ASSERT_TRUE(run_setup_step(*shell_).ok()); });
  EXPECT_THAT(fake_.calls, ElementsAre("show main"));
  EXPECT_EQ(c.out, kUpdateLines);
  EXPECT_FALSE(shell_->flags.tray_created);
}

TEST_F(SetupStepTest, CloseToTrayBuildsTheTrayBeforeShowingMain) {
  write_settings(R"({"close_to_tray": true})");
  auto c = capture([&] { ASSERT_TRUE(run_setup_step(*shell_).ok()); });
  // The tray comes first, so it already exists when the window appears.
  EXPECT_THAT(fake_.calls, ElementsAre("tray create", "show main"));
  EXPECT_EQ(c.out,
            "[Desktop] Loaded settings: close_to_tray=true, start_minimized=false\n"
            "[Desktop] Tray icon created (close_to_tray is enabled)\n" +
                std::string(kUpdateLines));
  ASSERT_TRUE(fake_.tray.has_value());
  EXPECT_EQ(fake_.tray->tooltip, "Vornel");
  // At four bytes a pixel this is 1024 pixels, as in a 32 by 32 icon.
  EXPECT_EQ(fake_.tray->icon_rgba.size(), 4096u);
  ASSERT_EQ(fake_.tray->menu.size(), 3u);
  EXPECT_EQ(fake_.tray->menu[0].id, "show");
  EXPECT_EQ(fake_.tray->menu[0].text, "Show Vornel");
  EXPECT_EQ(fake_.tray->menu[1].id, "");
  EXPECT_EQ(fake_.tray->menu[2].id, "quit");
  EXPECT_EQ(fake_.tray->menu[2].text, "Quit");
}

TEST_F(SetupStepTest, TheUpdateCheckAsksTheEndpointOnTheRunTimeAndReportsOnTheMainThread) {
  capture([&] { ASSERT_TRUE(run_setup_step(*shell_).ok()); });
  // The outcome is printed only when the posted task runs, so it needs a second capture. The fake
  // has no scripted answer for the request, which leads to the failure message; set-up itself has
  // already succeeded.
  auto c = capture([&] { EXPECT_EQ(fake_.run_posted(1, std::chrono::seconds(5)), 1u); });
  EXPECT_THAT(fake_.http_calls(), ElementsAre("http://127.0.0.1:8787/update"));
  EXPECT_THAT(c.err, HasSubstr("[Updater] Update check failed: could not reach http://127.0.0.1:8787/update: no "
                               "scripted answer (App's current version: 1.7.0)"));
}

TEST_F(SetupStepTest, StartMinimizedShowsThenMinimizes) {
  write_settings(R"({"start_minimized": true})");
  auto c = capture([&] { ASSERT_TRUE(run_setup_step(*shell_).ok()); });
  // The window is shown before it is minimised, not left hidden.
  EXPECT_THAT(fake_.calls, ElementsAre("show main", "minimize main"));
  EXPECT_THAT(c.out, HasSubstr("[Desktop] Started minimized\n"));
}

TEST_F(SetupStepTest, MissingMainIsReportedAndSetUpSucceeds) {
  // Without the window there is nothing to show, yet set-up must still report success.
  fake_.windows.erase("main");
  auto c = capture([&] { ASSERT_TRUE(run_setup_step(*shell_).ok()); });
  EXPECT_TRUE(fake_.calls.empty());
  EXPECT_EQ(c.err, "[Setup] Main window not found for styling\n");
}

TEST_F(SetupStepTest, ATrayFailureIsLoggedAndStartUpGoesOn) {
  write_settings(R"({"close_to_tray": true})");
  fake_.tray_error = "no tray host";
  auto c = capture([&] { ASSERT_TRUE(run_setup_step(*shell_).ok()); });
  // The fake records the attempt although it fails. The flag checked below must stay false, since
  // it tells whether a tray really exists.
  EXPECT_THAT(fake_.calls, ElementsAre("tray create", "show main"));
  EXPECT_EQ(c.err, "[Desktop] Failed to create tray icon: no tray host\n");
  EXPECT_FALSE(shell_->flags.tray_created);
}

TEST_F(SetupStepTest, SettingsTextsAreReadLeniently) {
  struct Case {
    std::string text;
    bool close_to_tray;
    bool start_minimized;
    std::string out;
  };
  // A value of the wrong type costs only its own key: "yes" reads as false while start_minimized
  // still applies. Valid JSON that isn't an object gives the defaults and is still logged as
  // loaded. Text that can't be parsed, such as an object with something after it, changes no flag
  // and prints nothing. Unknown keys are ignored.
  const Case cases[] = {
      {R"({"close_to_tray": "yes", "start_minimized": true})", false, true,
       "[Desktop] Loaded settings: close_to_tray=false, start_minimized=true\n"},
      {"[1, 2]", false, false, "[Desktop] Loaded settings: close_to_tray=false, start_minimized=false\n"},
      {R"({"close_to_tray": true} trailing)", false, false, ""},
      {R"({"close_to_tray": true, "other": 1})", true, false,
       "[Desktop] Loaded settings: close_to_tray=true, start_minimized=false\n"},
      {"", false, false, ""},
      {"\xff\xfe{", false, false, ""},
  };
  for (const auto& c : cases) {
    // Fresh flags for each case, so a value set by one can't pass for the result of the next.
    ShellFlags flags;
    auto captured = capture([&] { apply_desktop_settings_text(flags, c.text); });
    EXPECT_EQ(flags.close_to_tray, c.close_to_tray) << c.text;
    EXPECT_EQ(flags.start_minimized, c.start_minimized) << c.text;
    EXPECT_EQ(captured.out, c.out) << c.text;
  }
}

TEST_F(SetupStepTest, AnUnknownConfigurationFolderKeepsTheDefaults) {
  fake_.config.reset();
  capture([&] { ASSERT_TRUE(run_setup_step(*shell_).ok()); });
  EXPECT_FALSE(shell_->flags.close_to_tray);
  // Loading falls back to the defaults, but saving has nowhere to write and must say so.
  EXPECT_FALSE(save_desktop_settings(*shell_).ok());
}

TEST_F(SetupStepTest, TrayMenuShowsMainOrQuitsWithoutTouchingTheFile) {
  write_settings(R"({"close_to_tray": true})");
  capture([&] { ASSERT_TRUE(run_setup_step(*shell_).ok()); });
  // Drops the calls made by set-up, so the next check sees only those of the menu.
  fake_.calls.clear();
  fake_.tray->on_menu_item("show");
  EXPECT_THAT(fake_.calls, ElementsAre("show main", "unminimize main", "focus main"));
  fake_.tray->on_menu_item("unknown");
  fake_.tray->on_menu_item("quit");
  EXPECT_EQ(fake_.exit_status, 0);
  // Quitting clears the flag in memory, so a close request during exit isn't turned into hiding.
  // The file keeps the user's choice for the next start.
  EXPECT_FALSE(shell_->flags.close_to_tray);
  EXPECT_EQ(read_settings(), R"({"close_to_tray": true})");
}

TEST_F(SetupStepTest, ClosingMainFollowsCloseToTray) {
  struct Case {
    bool close_to_tray;
    bool tray_fails;
    bool cancelled;
    std::optional<int> exit_status;
    std::string out;
    std::string err;
  };
  // Cancelled means the window isn't closed. With the setting off, closing exits with status 0.
  // With it on, the tray is created at that moment, because no set-up step has run here, and the
  // window is hidden. If the tray can't be created, closing goes ahead, since a hidden window
  // could not be brought back.
  const Case cases[] = {
      {false, false, false, 0, "[Desktop] Main window closed, exiting app\n", ""},
      {true, false, true, std::nullopt, "[Desktop] Window hidden to tray instead of closing\n", ""},
      {true, true, false, 0, "",
       "[Desktop] Tray create-on-close failed: no tray host — closing normally to avoid stranding the window\n"},
  };
  for (const auto& c : cases) {
    // Each case needs its own platform and shell, because the exit status and the tray state would
    // carry over.
    FakePlatform fake;
    fake.config = scratch_ / "config";
    if (c.tray_fails) fake.tray_error = "no tray host";
    Shell shell(fake.platform(), context_, runtime_);
    shell.flags.close_to_tray = c.close_to_tray;
    bool cancelled = false;
    auto captured = capture([&] { cancelled = on_close_requested(shell, "main"); });
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(fake.exit_status, c.exit_status);
    EXPECT_EQ(captured.out, c.out);
    EXPECT_EQ(captured.err, c.err);
    // Other windows close normally, even in the case where close_to_tray is on and a tray exists.
    EXPECT_FALSE(on_close_requested(shell, "overlay"));
  }
}

}  // namespace
}  // namespace vornel
