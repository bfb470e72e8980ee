#pragma once
// Native windows, by label ("main", "overlay"). Failures are texts; callers that treat window
// operations as best effort simply drop them.
#include <string_view>

#include "base/result.h"

namespace vornel {

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual bool exists(std::string_view label) = 0;
  virtual Result<void> show(std::string_view label) = 0;
  virtual Result<void> hide(std::string_view label) = 0;
  virtual Result<void> minimize(std::string_view label) = 0;
  virtual Result<void> unminimize(std::string_view label) = 0;
  virtual Result<void> focus(std::string_view label) = 0;
};

}  // namespace vornel
