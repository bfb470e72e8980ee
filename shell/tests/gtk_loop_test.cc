// The real GTK main loop (run under Xvfb): the thread rule and the quit paths.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "fixture_assets.h"
#include "main/dispatcher.h"
#include "main/shell.h"
#include "main/shutdown.h"
#include "main/window_events.h"
#include "platform/fake/fake_platform.h"
#include "platform/gtk/app_loop_gtk.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/linux/network_linux.h"
#include "platform/linux/process_posix.h"

namespace vornel {
namespace {

using namespace std::chrono_literals;

// Ends a hung loop so that a broken queue fails the test instead of blocking the suite.
class Watchdog {
 public:
  Watchdog()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, 60s, [this] { return done_; })) {
            ADD_FAILURE() << "the main loop never ended";
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

class GtkLoopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "gtk_loop_test";
    static char* args[] = {name, nullptr};
    char** argv = args;
    ASSERT_TRUE(init_gtk_display(argc, argv)) << "no display: run under xvfb-run";
  }

  Watchdog watchdog_;
  GtkAppLoop loop_;
  const std::thread::id main_ = std::this_thread::get_id();
};

TEST_F(GtkLoopTest, PostToMainAlwaysQueuesAndRunsOnTheMainThread) {
  std::vector<std::thread::id> ran_on;
  std::vector<std::string> order;
  // Before the loop runs, any thread could take the default context: the post must still wait.
  std::thread early([&] { loop_.post_to_main([&] { ran_on.push_back(std::this_thread::get_id()); }); });
  early.join();
  EXPECT_TRUE(ran_on.empty());
  loop_.post_to_main([&] {
    loop_.post_to_main([&] { order.push_back("posted from the main thread"); });
    order.push_back("after posting");
    std::thread pool([&] {
      loop_.post_to_main([&] {
        ran_on.push_back(std::this_thread::get_id());
        loop_.exit(0);
      });
    });
    pool.join();
  });
  EXPECT_EQ(loop_.run(), 0);
  ASSERT_EQ(ran_on.size(), 2u);
  EXPECT_EQ(ran_on[0], main_);
  EXPECT_EQ(ran_on[1], main_);
  EXPECT_EQ(order, (std::vector<std::string>{"after posting", "posted from the main thread"}));
}

#ifndef NDEBUG
TEST_F(GtkLoopTest, AMainThreadOnlyCallFromAnotherThreadStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([this] { loop_.exit(0); }).join(), "main-thread-only call from another thread");
}
#endif

const std::string kConfig =
    "[Interface]\nPrivateKey = aGVsbG8=\nAddress = 10.9.0.2/32\n\n[Peer]\nPublicKey = d29ybGQ=\n"
    "AllowedIPs = 0.0.0.0/0\nEndpoint = 192.0.2.1:51820\n";

// SIGTERM while the elevation waits (as for a password): the quit runs through the loop on the main
// thread, shutdown stops the waiting child within its deadline and the late reply is dropped.
TEST_F(GtkLoopTest, ATermSignalWhilePkexecWaitsQuitsWithinTheDeadline) {
  const auto scratch = std::filesystem::temp_directory_path() / ("vornel-gtk-loop-" + std::to_string(::getpid()));
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  const auto started = scratch / "pkexec-started";
  ::setenv("FAKE_PKEXEC_RECORD", started.c_str(), 1);
  // The elevation itself waits, as for a password; a stand-in tool left waiting would outlive the test.
  ::setenv("FAKE_PKEXEC_WAIT_FOR", (scratch / "never").c_str(), 1);
  ::unsetenv("FAKE_WG_RECORD");

  FakePlatform fake;
  fake.config = scratch / "config";
  PosixProcessRunner runner({std::filesystem::path(VORNEL_TUNNEL_TOOLS) / "pkexec",
                             std::filesystem::path(VORNEL_TUNNEL_TOOLS) / "wg-quick"});
  LinuxNetworkInterfaces interfaces;
  const Platform f = fake.platform();
  AppContext context = build_app_context(fixture_assets()).value();
  asio::thread_pool runtime(2);
  Shell shell(Platform{f.windows, f.tray, f.urls, runner, f.autostart, f.paths, loop_, f.web_views, interfaces,
                       f.notifier, f.dialogs, f.http},
              context, runtime);

  std::atomic<bool> replied{false};
  std::thread::id quit_on;
  loop_.route_quit_signals([&] {
    quit_on = std::this_thread::get_id();
    on_quit_signal(shell);
  });
  ASSERT_TRUE(dispatch_command(shell, "vpn_start", {{"config", kConfig}}, [&](Result<Json>) { replied = true; }));
  std::thread killer([&] {
    for (int i = 0; i < 2000 && !std::filesystem::exists(started); ++i) std::this_thread::sleep_for(10ms);
    ::kill(::getpid(), SIGTERM);
  });
  EXPECT_EQ(loop_.run(), 0);
  killer.join();
  EXPECT_TRUE(std::filesystem::exists(started));
  EXPECT_EQ(quit_on, main_);
  EXPECT_TRUE(shut_down(shell, 3s));
  EXPECT_FALSE(replied.load());
  for (const char* name : {"FAKE_PKEXEC_RECORD", "FAKE_PKEXEC_WAIT_FOR"}) ::unsetenv(name);
  std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace vornel
