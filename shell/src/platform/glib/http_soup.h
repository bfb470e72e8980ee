#pragma once
#include "platform/http_client.h"

namespace vornel {

// One session per request, so no GLib object is shared between threads.
class SoupHttpClient final : public HttpClient {
 public:
  Result<HttpAnswer> get(const std::string& url, std::chrono::milliseconds timeout, std::size_t max_bytes) override;
};

}  // namespace vornel
