#pragma once
#include <string>

#include "base/result.h"

namespace vornel {

// Both texts are plain: the backend escapes whatever its desktop would read as markup.
struct Notification {
  std::string title;
  std::string body;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual Result<void> notify(const Notification& notification) = 0;
};

}  // namespace vornel
