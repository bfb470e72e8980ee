#pragma once
#include <string>
#include <vector>

#include "base/result.h"

namespace vornel {

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts a program found on the search path and does not wait for it; it is reaped when it ends.
  virtual Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) = 0;
};

}  // namespace vornel
