#include "platform/linux/notifier_libnotify.h"

#include <libnotify/notify.h>

#include <fmt/core.h>

#include "base/main_thread.h"

namespace vornel {

LibnotifyNotifier::~LibnotifyNotifier() {
  if (notify_is_initted()) notify_uninit();
}

Result<void> LibnotifyNotifier::notify(const Notification& notification) {
  assert_main_thread();
  if (!notify_is_initted() && !notify_init(app_name_.c_str())) return fail("the notification service did not start");
  // The body is other people's text, and notification servers read the body as markup: a "<" or
  // "&" of theirs must reach the screen as text.
  gchar* body = g_markup_escape_text(notification.body.c_str(), -1);
  NotifyNotification* shown = notify_notification_new(notification.title.c_str(), body, nullptr);
  g_free(body);
  GError* error = nullptr;
  const gboolean ok = notify_notification_show(shown, &error);
  g_object_unref(shown);
  if (ok) return {};
  const std::string reason = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return fail(fmt::format("the notification server refused it: {}", reason));
}

}  // namespace vornel
