#pragma once
#include "base/result.h"

namespace vornel {

// The login item: starts the program when the user's desktop session starts.
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Result<void> set_enabled(bool enabled) = 0;
};

}  // namespace vornel
