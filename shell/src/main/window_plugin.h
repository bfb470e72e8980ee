#pragma once
// The window plug-in's page-facing commands ("plugin:window|<command>"), on the window the
// arguments name ("label"), else the caller's own.
#include <optional>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace vornel {

struct Shell;

// Answers none when the command is not one of them.
std::optional<Result<Json>> run_window_plugin(Shell& shell, std::string_view caller, std::string_view command,
                                              const Json& args);

}  // namespace vornel
