/*
 * Answers a page's notification commands by their full name. The two permission commands reply
 * with fixed values and touch nothing; notify checks its arguments, then hands title and body to
 * the platform's notifier. An empty optional means the name belongs to someone else, which differs
 * from a command that was recognised and failed.
 */
#include "main/notification_plugin.h"

#include <string>

#include <fmt/core.h>

#include "base/log.h"
#include "command/args.h"
#include "main/shell.h"

namespace vornel {

namespace {

Result<Notification> read_notification(const Json& args, std::string_view command) {
  auto options = required_arg<Json>(args, command, "options");
  if (!options) return fail(options.error());
  // Reading the argument as Json does not settle its kind, so a string or an array is turned away
  // before the fields are looked up.
  if (!options->is_object()) return fail(arg_error(command, "options", wrong_type_reason(*options, "an object")));
  auto title = optional_arg<std::string>(*options, command, "title");
  if (!title) return fail(title.error());
  auto body = optional_arg<std::string>(*options, command, "body");
  if (!body) return fail(body.error());
  // Title and body are each optional and become empty text when absent; a value that cannot be
  // read as a string was refused above.
  return Notification{title->value_or(""), body->value_or("")};
}

// A failure is the page's to handle; it is logged here too, since a page may drop it.
Result<Json> notify(Shell& shell, std::string_view command, const Json& args) {
  auto notification = read_notification(args, command);
  if (!notification) return fail(notification.error());
  if (auto shown = shell.platform.notifier.notify(*notification); !shown) {
    log_error("[Notification]", fmt::format("Failed to show a notification: {}", shown.error()));
    return fail(fmt::format("Failed to show a notification: {}", shown.error()));
  }
  return Json(nullptr);
}

}  // namespace

std::optional<Result<Json>> run_notification_plugin(Shell& shell, std::string_view command, const Json& args) {
  if (command == "plugin:notification|is_permission_granted") return Result<Json>(Json(true));
  if (command == "plugin:notification|request_permission") return Result<Json>(Json("granted"));
  if (command == "plugin:notification|notify") return notify(shell, command, args);
  return std::nullopt;
}

}  // namespace vornel
