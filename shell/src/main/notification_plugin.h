#pragma once
// The notification plug-in's page-facing commands ("plugin:notification|<command>"). The desktop
// asks no permission for notifications, so it reads as granted.
#include <optional>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace vornel {

struct Shell;

// Answers none when the command is not one of them.
std::optional<Result<Json>> run_notification_plugin(Shell& shell, std::string_view command, const Json& args);

}  // namespace vornel
