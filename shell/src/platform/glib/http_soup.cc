/*
 * Performs one blocking GET with libsoup on the calling thread and collects the body up to a
 * limit. Each call builds its own main context and session and tears both down before it returns.
 * Any HTTP status counts as an answer, so the caller must check it; errors mean a bad address, a
 * failed transfer or a body over the limit.
 */
#include "platform/glib/http_soup.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include <fmt/core.h>

namespace vornel {

namespace {

template <class T>
struct Unref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using Owned = std::unique_ptr<T, Unref<T>>;

// Takes ownership of the error: the text is copied before the error is freed.
std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

}  // namespace

Result<HttpAnswer> SoupHttpClient::get(const std::string& url, std::chrono::milliseconds timeout,
                                       std::size_t max_bytes) {
  // A context of this thread's own: the blocking calls iterate it, never the main loop's.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  // The lambda lets each early return reach the clean-up below, and its session, message and
  // stream are released while the context is still in place.
  Result<HttpAnswer> result = [&]() -> Result<HttpAnswer> {
    Owned<SoupSession> session(soup_session_new());
    // Whole seconds, rounded up and at least 1, since libsoup takes 0 as no time-out: 1500 ms
    // gives 2, and 0 ms gives 1.
    const auto seconds = static_cast<guint>(std::max<std::int64_t>(1, (timeout.count() + 999) / 1000));
    soup_session_set_timeout(session.get(), seconds);
    soup_session_set_idle_timeout(session.get(), seconds);
    GError* error = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error);
    if (uri == nullptr) return fail(fmt::format("invalid address: {}", take_error(error)));
    Owned<SoupMessage> message(soup_message_new_from_uri("GET", uri));
    g_uri_unref(uri);
    if (!message) return fail("invalid address");
    Owned<GInputStream> stream(soup_session_send(session.get(), message.get(), nullptr, &error));
    if (!stream) return fail(take_error(error));
    HttpAnswer answer;
    answer.status = static_cast<int>(soup_message_get_status(message.get()));
    char buffer[8192];
    for (;;) {
      const gssize n = g_input_stream_read(stream.get(), buffer, sizeof(buffer), nullptr, &error);
      if (n < 0) return fail(take_error(error));
      if (n == 0) break;
      answer.body.append(buffer, static_cast<std::size_t>(n));
      // Checked after each chunk; a body of exactly max_bytes passes.
      if (answer.body.size() > max_bytes) return fail(fmt::format("answer larger than {} bytes", max_bytes));
    }
    return answer;
  }();
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

}  // namespace vornel
