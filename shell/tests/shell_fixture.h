/*
 * Gives a test its own Shell built on a fake platform, with a scratch folder named after the
 * process id and the test so that parallel runs do not meet. Tests reach the shell by two routes:
 * run_command goes straight to the dispatcher, while page_call wraps the command in a JSON message
 * and sends it through the page bridge. The settings helpers work on the file in the same
 * configuration folder, so a test can prepare it or check what was left there.
 */
#pragma once
// A shell over the recording platform, with a scratch configuration folder.
#include <filesystem>
#include <fstream>

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "context/app_context.h"
#include "fixture_assets.h"
#include "main/bridge.h"
#include "main/dispatcher.h"
#include "main/shell.h"
#include "platform/fake/fake_platform.h"

namespace vornel {

struct Captured {
  std::string out;
  std::string err;
};

// What fn wrote to standard output and standard error.
template <class Fn>
Captured capture(Fn fn) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  fn();
  Captured c;
  c.out = ::testing::internal::GetCapturedStdout();
  c.err = ::testing::internal::GetCapturedStderr();
  return c;
}

class ShellTest : public ::testing::Test {
 protected:
  ShellTest()
      : scratch_(std::filesystem::temp_directory_path() /
                 ("vornel-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        context_(build_app_context(fixture_assets()).value()),
        runtime_(2) {
    // Process ids are reused, so a folder left by an earlier run may carry the same name.
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
    fake_.config = scratch_ / "config";
    fake_.web_data = scratch_ / "data";
    // Built last, once the fake's folders are set and the context and thread pool it refers to
    // exist.
    shell_ = std::make_unique<Shell>(fake_.platform(), context_, runtime_);
  }

  ~ShellTest() override {
    // Waits for work still on the pool, which could otherwise write into the folder while it is
    // deleted.
    runtime_.join();
    std::filesystem::remove_all(scratch_);
  }

  // A shell command, answered in place.
  Result<Json> run_command(std::string_view name, const Json& args = Json::object()) {
    std::optional<Result<Json>> answer;
    // The callback writes to a local, so the answer must come before this function returns; a
    // later one is reported as "no answer".
    EXPECT_TRUE(dispatch_command(*shell_, name, args, [&](Result<Json> r) { answer.emplace(std::move(r)); }));
    return answer ? *answer : Result<Json>(fail("no answer"));
  }

  // A bridge message from the app page of the window.
  Result<Json> page_call(std::string window, std::string cmd, Json args) {
    constexpr std::string_view token = "0123456789abcdef";
    const Json message{{"token", token}, {"cmd", std::move(cmd)}, {"args", std::move(args)}};
    std::optional<Result<Json>> answer;
    handle_page_message(*shell_, {std::move(window), true}, message.dump(), token,
                        [&](Result<Json> r) { answer.emplace(std::move(r)); });
    return answer ? *answer : Result<Json>(fail("no answer"));
  }

  std::filesystem::path settings_file() const { return *fake_.config / "desktop_settings.json"; }

  void write_settings(const std::string& text) {
    std::filesystem::create_directories(*fake_.config);
    std::ofstream(settings_file(), std::ios::binary) << text;
  }

  std::string read_settings() const {
    std::ifstream in(settings_file(), std::ios::binary);
    // A missing file reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path scratch_;
  FakePlatform fake_;
  AppContext context_;
  asio::thread_pool runtime_;
  std::unique_ptr<Shell> shell_;
};

}  // namespace vornel
