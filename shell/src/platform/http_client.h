#pragma once
// Plain HTTP(S) requests. Safe to call from any thread; a call blocks until the answer, the
// time-out or the size cap.
#include <chrono>
#include <string>

#include "base/result.h"

namespace vornel {

struct HttpAnswer {
  int status = 0;
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A body longer than max_bytes is an error, not a cut answer.
  virtual Result<HttpAnswer> get(const std::string& url, std::chrono::milliseconds timeout, std::size_t max_bytes) = 0;
};

}  // namespace vornel
