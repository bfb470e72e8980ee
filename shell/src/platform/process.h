#pragma once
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

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts a program found on the search path and does not wait for it; it is reaped when it ends.
  virtual Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) = 0;
  // Runs a program found on the search path, captures both output streams and waits for it to
  // end. Standard input holds `input` and then ends (nothing at all when it is empty). Fails only
  // when the program cannot be started. Safe to call from any thread.
  virtual Result<ProcessOutput> run(const std::string& program, const std::vector<std::string>& args,
                                    std::string_view input = {}) = 0;
};

}  // namespace vornel
