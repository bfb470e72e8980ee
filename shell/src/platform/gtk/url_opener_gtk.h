#pragma once
#include <string_view>

#include "platform/url_opener.h"

namespace vornel {

// The desktop's default handler through GIO. Main thread only.
class GtkUrlOpener final : public UrlOpener {
 public:
  Result<void> open(const std::string& url) override;
};

// Only these leave the app: everything else a page tries to open is dropped.
bool is_openable_url(std::string_view url);

}  // namespace vornel
