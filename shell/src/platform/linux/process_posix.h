#pragma once
#include <atomic>
#include <map>
#include <mutex>

#include "platform/process.h"

namespace vornel {

// /usr/sbin, /usr/bin, /sbin, /bin.
std::vector<std::filesystem::path> system_tool_folders();

// posix_spawn with pipes and a process descriptor: no GLib, so POSIX-only code and tests link no GTK.
class PosixProcessRunner final : public ProcessRunner {
 public:
  explicit PosixProcessRunner(std::vector<std::filesystem::path> tool_folders = system_tool_folders());
  ~PosixProcessRunner() override;
  PosixProcessRunner(const PosixProcessRunner&) = delete;
  PosixProcessRunner& operator=(const PosixProcessRunner&) = delete;

  Result<std::filesystem::path> find_tool(const std::string& name) override;
  Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
  Result<ProcessOutput> run(const std::string& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds deadline, std::string_view input = {}) override;
  void cancel_all() override;

  // For tests: tools come from these folders from now on, each name resolved anew.
  void use_tool_folders(std::vector<std::filesystem::path> folders);

 private:
  std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;
  std::map<std::string, std::filesystem::path, std::less<>> resolved_;
  int cancel_fd_ = -1;
  std::atomic<bool> cancelled_{false};
};

}  // namespace vornel
