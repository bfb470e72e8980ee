#pragma once
#include <string>

#include "base/result.h"

namespace vornel {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands the address to the desktop's default handler. Callers check the scheme first.
  virtual Result<void> open(const std::string& url) = 0;
};

}  // namespace vornel
