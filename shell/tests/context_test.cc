/*
 * Checks the application context in three steps: the manifest values that build_app_context
 * returns, the access table that check_access consults, and the helper that runs a builder on a
 * thread with a stack of its own. The thread helper reports a failure to start the thread apart
 * from the builder's own result.
 */
#include <pthread.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "context/app_context.h"
#include "fixture_assets.h"
#include "main/context_thread.h"

namespace vornel {



namespace {

TEST(AppContext, HoldsTheManifest) {
  auto context = build_app_context(fixture_assets());
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context->identity.identifier, "com.vornel.app");
  EXPECT_EQ(context->package.version, "1.7.0");
  EXPECT_EQ(context->package.description, "Vornel - A modern communication platform");
  // An assertion that stops the test, since the references below index both windows.
  ASSERT_EQ(context->windows.size(), 2u);
  const auto& main_window = context->windows[0];
  const auto& overlay = context->windows[1];
  EXPECT_EQ(main_window.label, "main");
  EXPECT_EQ(main_window.url, "index.html");
  // Checks two numbers in one: 1200 * 1000 + 800 is 1200800, so a failure shows both width and
  // height.
  EXPECT_EQ(main_window.width * 1000 + main_window.height, 1200800);
  EXPECT_EQ(main_window.min_width * 1000 + main_window.min_height, 800600);
  EXPECT_TRUE(main_window.centered && !main_window.visible && main_window.shadow);
  EXPECT_EQ(main_window.theme, "dark");
  EXPECT_EQ(overlay.url, "/src/overlay/overlay.html");
  EXPECT_EQ(overlay.title, "Vornel Overlay");
  EXPECT_TRUE(overlay.transparent && overlay.always_on_top && overlay.skip_taskbar && !overlay.shadow);
  EXPECT_FALSE(overlay.visible || overlay.theme.has_value());
  EXPECT_EQ(context->default_window_icon.size(), 4096u);
  EXPECT_EQ(context->plugin_settings["deep-link"].dump(), R"({"desktop":{"schemes":["vornel"]}})");
  EXPECT_EQ(context->plugin_settings["updater"]["pubkey"].get<std::string>().size(), 152u);
  EXPECT_TRUE(context->plugin_settings["updater"]["endpoints"][0].get<std::string>().ends_with("/update"));
}

TEST(AppContext, AccessTableAllowsExactlyTheGrantedCommands) {
  const auto table = build_access_table();
  // The exact count catches a command added to or dropped from the table that the samples below
  // don't name.
  EXPECT_EQ(table.allowed_commands.size(), 165u);
  for (const char* command :
       {"plugin:window|is_maximized", "plugin:window|start_dragging", "plugin:event|listen", "plugin:event|emit",
        "plugin:notification|notify", "plugin:updater|check", "plugin:deep-link|get_current",
        "plugin:window|internal_toggle_maximize"}) {
    EXPECT_TRUE(check_access(table, "main", true, command).ok()) << command;
    EXPECT_TRUE(check_access(table, "overlay", true, command).ok()) << command;
    EXPECT_FALSE(check_access(table, "main", false, command).ok()) << command;
  }
  // The shell's own commands aren't in the table; the bridge runs them without consulting it.
  EXPECT_EQ(check_access(table, "main", true, "greet").error(), "Command greet not allowed by ACL");
  EXPECT_EQ(table.shell_execute_scope.size(), 10u);
}

TEST(ContextThread, BuildsOnAnEightMebibyteStack) {
  std::size_t stack = 0;
  // The builder runs on the new thread, so pthread_self() there names the thread whose stack is
  // measured. stack is captured by reference and read after the call has returned its outcome.
  auto outcome = build_context_on_thread([&stack]() -> Result<AppContext> {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    return build_app_context(fixture_assets());
  });
  EXPECT_FALSE(outcome.thread_error);
  ASSERT_TRUE(outcome.built && outcome.built->ok());
  EXPECT_GE(stack, kContextStackBytes);
  // The upper bound allows for rounding by the thread library but not for a much larger default
  // stack.
  EXPECT_LT(stack, kContextStackBytes + (1 << 20));

  auto failed = build_context_on_thread([]() -> Result<AppContext> { return fail("broken"); });
  ASSERT_TRUE(failed.built);
  EXPECT_EQ(failed.built->error(), "broken");
}

// An exception that leaves a thread's function ends the process through std::terminate, so it has
// to be caught on that thread and turned into a failed result.
TEST(ContextThread, ABuilderThatThrowsIsAFailedBuildNotAnAbort) {
  auto threw = build_context_on_thread([]() -> Result<AppContext> { throw std::runtime_error("no memory left"); });
  EXPECT_FALSE(threw.thread_error);
  ASSERT_TRUE(threw.built);
  EXPECT_EQ(threw.built->error(), "no memory left");
  // An int has no what() text, which leaves a fixed message as the answer.
  auto odd = build_context_on_thread([]() -> Result<AppContext> { throw 7; });
  ASSERT_TRUE(odd.built);
  EXPECT_EQ(odd.built->error(), "the context builder threw");
}

}  // namespace
}  // namespace vornel
