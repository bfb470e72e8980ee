#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vornel {

// How a child program ended. The streams are decoded as UTF-8 with invalid sequences replaced.
struct ProcessOutput {
  std::optional<int> exit_code;  // absent when a signal ended the child
  std::string stdout_text;
  std::string stderr_text;
};

// Programs are found in the system's tool folders, never through the caller's search path, and
// start with no signal blocked and every signal at its default action. Safe to call from any thread.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // The absolute path of a tool, resolved once.
  virtual Result<std::filesystem::path> find_tool(const std::string& name) = 0;
  // Starts a program and does not wait for it; it is reaped when it ends.
  virtual Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) = 0;
  // Runs a program and captures both output streams until it ends; a child still running at the
  // deadline is killed and the run fails with a plain text. Standard input holds `input` and then
  // ends (nothing at all when it is empty). Output written after the child's own end (by a
  // grandchild that kept the pipes) is not waited for; each stream keeps its first 16 MiB.
  // Fails when the program cannot be started.
  virtual Result<ProcessOutput> run(const std::string& program, const std::vector<std::string>& args,
                                    std::chrono::milliseconds deadline, std::string_view input = {}) = 0;
  // Shutdown: every wait ends at once (its child killed where we may, else left running) and no
  // new run starts.
  virtual void cancel_all() = 0;
};

}  // namespace vornel
