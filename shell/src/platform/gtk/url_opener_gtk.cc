#include "platform/gtk/url_opener_gtk.h"

#include <gio/gio.h>

#include <fmt/core.h>

#include "base/main_thread.h"

namespace vornel {

bool is_openable_url(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:");
}

Result<void> GtkUrlOpener::open(const std::string& url) {
  assert_main_thread();
  if (!is_openable_url(url)) return fail("Only http, https and mailto links can be opened");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "no handler";
    if (error) g_error_free(error);
    // The query may carry a credential (the OAuth2 hand-off's access token): only the address
    // before it goes into the message, which ends up in the log.
    return fail(fmt::format("Couldn't open {}: {}", url.substr(0, url.find_first_of("?#")), text));
  }
  return {};
}

}  // namespace vornel
