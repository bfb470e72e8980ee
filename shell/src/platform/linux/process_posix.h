#pragma once
#include "platform/process.h"

namespace vornel {

// posix_spawn with pipes: no GLib, so POSIX-only code and tests link no GTK.
class PosixProcessRunner final : public ProcessRunner {
 public:
  Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
  Result<ProcessOutput> run(const std::string& program, const std::vector<std::string>& args) override;
};

}  // namespace vornel
