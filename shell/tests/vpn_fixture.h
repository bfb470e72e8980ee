#pragma once
// The shell with the real child-process runner, its tool folders pointed at the fake tunnel tools,
// and scratch configuration and log folders.
#include <chrono>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "commands/vpn/tunnel.h"
#include "commands/vpn/vpn_log.h"
#include "main/dispatcher.h"
#include "platform/linux/network_linux.h"
#include "platform/linux/process_posix.h"
#include "read_file.h"
#include "shell_fixture.h"

namespace vornel {

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

class VpnTest : public ShellTest {
 protected:
  VpnTest() {
    restart_shell();
    fake_.logs = scratch_ / "log";
    use_tools({"pkexec", "wg-quick"});
    ::setenv("FAKE_WG_RECORD", record_file().c_str(), 1);
    for (const char* name : {"FAKE_WG_STDOUT", "FAKE_WG_STDERR", "FAKE_WG_EXIT", "FAKE_WG_SIGNAL", "FAKE_WG_WAIT_FOR",
                             "FAKE_WG_READ", "FAKE_WG_STATE", "FAKE_PKEXEC_WAIT_FOR"}) {
      ::unsetenv(name);
    }
  }

  // A new shell with a fresh tunnel state, as after a restart of the program. Call it only while
  // no command is running.
  void restart_shell() {
    const Platform fake = fake_.platform();
    shell_ = std::make_unique<Shell>(Platform{fake.windows, fake.tray, fake.urls, runner_, fake.autostart, fake.paths,
                                              fake.loop, fake.web_views, interfaces_, fake.notifier, fake.dialogs, fake.http},
                                     context_, runtime_);
  }

  // The runner finds the named fake tools, followed by the system's tool folders only when asked,
  // so a real pkexec or wg-quick is never found by accident.
  void use_tools(const std::vector<std::string>& tools, bool system_tools = false) {
    std::vector<std::filesystem::path> folders;
    for (const auto& tool : tools) folders.push_back(std::filesystem::path(VORNEL_TUNNEL_TOOLS) / tool);
    if (system_tools) {
      for (const auto& folder : system_tool_folders()) folders.push_back(folder);
    }
    runner_.use_tool_folders(folders);
  }

  void tool_answers(int exit_code, const std::string& out = "", const std::string& err = "") {
    ::setenv("FAKE_WG_EXIT", std::to_string(exit_code).c_str(), 1);
    ::setenv("FAKE_WG_STDOUT", out.c_str(), 1);
    ::setenv("FAKE_WG_STDERR", err.c_str(), 1);
  }

  Result<Json> call(std::string_view name, const Json& args = Json::object()) {
    std::optional<Result<Json>> answer;
    EXPECT_TRUE(dispatch_command(*shell_, name, args, [&](Result<Json> r) { answer.emplace(std::move(r)); }));
    fake_.run_posted(1, std::chrono::seconds(20));
    return answer ? *answer : Result<Json>(fail("no answer"));
  }

  // The record of one run of the tool on the copy that the root script handed it.
  static std::string tool_call(std::string_view verb) {
    return std::string(verb) + " vornel-vpn.conf mode=600 folder=700";
  }

  // Waits (bounded) until the file exists.
  static bool appears(const std::filesystem::path& path) {
    for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::filesystem::exists(path);
  }

  std::filesystem::path record_file() const { return scratch_ / "wg-quick-calls"; }
  std::vector<std::string> tool_calls() const { return split_lines(read_file(record_file())); }
  std::filesystem::path conf_path() const { return *fake_.config / "vornel-vpn.conf"; }
  std::filesystem::path log_file() const { return *fake_.logs / std::string(kVpnLogFile); }

  // The log's messages, each line checked to start with a decimal timestamp and one blank.
  std::vector<std::string> log_messages() const {
    std::vector<std::string> messages;
    for (const auto& line : split_lines(read_file(log_file()))) {
      const auto blank = line.find(' ');
      EXPECT_TRUE(blank != std::string::npos && blank > 0 &&
                  line.find_first_not_of("0123456789") == blank)
          << line;
      messages.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return messages;
  }

  std::string status() { return call("vpn_status").value().at("status").get<std::string>(); }

  PosixProcessRunner runner_{{}};
  LinuxNetworkInterfaces interfaces_;
};

}  // namespace vornel
