/*
 * Runs the window commands a page sends. A command passes three gates in order: its prefix and
 * name must be known, its target label must be readable, and that window must exist; then run_on
 * picks the window call by name. The small helpers read a command's arguments before they touch
 * the window, so a bad argument changes nothing. Results end as JSON: null for an action, a
 * boolean for a query, or the error text.
 */
#include "main/window_plugin.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <fmt/core.h>

#include "command/args.h"
#include "main/shell.h"

namespace vornel {

namespace {

// An error in reading "label" is passed on and does not fall back to the caller, so a malformed
// request never acts on the wrong window.
Result<std::string> target_window(std::string_view caller, std::string_view command, const Json& args) {
  auto label = optional_arg<std::string>(args, command, "label");
  if (!label) return fail(label.error());
  return label->value_or(std::string(caller));
}

// Read as raw JSON first so that integers and fractions are both accepted: 800 and 800.5 each come
// back as a double.
Result<double> number_arg(const Json& args, std::string_view command, std::string_view key) {
  auto value = required_arg<Json>(args, command, key);
  if (!value) return fail(value.error());
  if (!value->is_number()) return fail(arg_error(command, key, wrong_type_reason(*value, "a number")));
  return value->get<double>();
}

// Both numbers are read before the call, so a good width with a bad height resizes nothing.
Result<void> set_size(WindowPort& windows, const std::string& label, std::string_view command, const Json& args) {
  auto width = number_arg(args, command, "width");
  if (!width) return fail(width.error());
  auto height = number_arg(args, command, "height");
  if (!height) return fail(height.error());
  return windows.set_size(label, *width, *height);
}

Result<void> set_always_on_top(WindowPort& windows, const std::string& label, std::string_view command,
                               const Json& args) {
  auto value = required_arg<bool>(args, command, "value");
  if (!value) return fail(value.error());
  return windows.set_keep_above(label, *value);
}

Result<Json> answer(Result<void> done) {
  if (!done) return fail(done.error());
  return Json(nullptr);
}

Result<Json> answer(Result<bool> value) {
  if (!value) return fail(value.error());
  return Json(*value);
}

Result<void> set_fullscreen(WindowPort& windows, const std::string& label, std::string_view command,
                            const Json& args) {
  auto value = required_arg<bool>(args, command, "value");
  if (!value) return fail(value.error());
  return windows.set_fullscreen(label, *value);
}

// The state is asked of the window each time and not remembered here, so a change made by the
// desktop is respected; if the query fails, neither call is made.
Result<void> toggle_maximize(WindowPort& windows, const std::string& label) {
  auto maximized = windows.is_maximized(label);
  if (!maximized) return fail(maximized.error());
  return *maximized ? windows.unmaximize(label) : windows.maximize(label);
}

// Keep this list in step with run_on: a name added here without a branch there would fall through
// to its last line and hide the window.
constexpr std::string_view kCommands[] = {
    "minimize",      "maximize",       "unmaximize", "toggle_maximize", "internal_toggle_maximize",
    "set_fullscreen", "is_maximized",  "is_fullscreen", "close",        "start_dragging",
    "set_size",      "set_always_on_top", "hide",
};

Result<Json> run_on(WindowPort& w, const std::string& label, std::string_view name, std::string_view command,
                    const Json& args) {
  if (name == "minimize") return answer(w.minimize(label));
  if (name == "maximize") return answer(w.maximize(label));
  if (name == "unmaximize") return answer(w.unmaximize(label));
  // The double click on a drag area ("internal_toggle_maximize") toggles like the button.
  if (name == "toggle_maximize" || name == "internal_toggle_maximize") return answer(toggle_maximize(w, label));
  if (name == "set_fullscreen") return answer(set_fullscreen(w, label, command, args));
  if (name == "is_maximized") return answer(w.is_maximized(label));
  if (name == "is_fullscreen") return answer(w.is_fullscreen(label));
  if (name == "close") return answer(w.close(label));
  if (name == "start_dragging") return answer(w.begin_drag(label));
  if (name == "set_size") return answer(set_size(w, label, command, args));
  if (name == "set_always_on_top") return answer(set_always_on_top(w, label, command, args));
  // Only "hide" is left at this point, because the caller has already checked the name against
  // kCommands.
  return answer(w.hide(label));
}

}  // namespace

std::optional<Result<Json>> run_window_plugin(Shell& shell, std::string_view caller, std::string_view command,
                                              const Json& args) {
  constexpr std::string_view prefix = "plugin:window|";
  if (!command.starts_with(prefix)) return std::nullopt;
  const std::string_view name = command.substr(prefix.size());
  // An unknown name gives none, not an error, just as a foreign prefix does;
  // "plugin:window|minimize" leaves "minimize" to look up.
  if (std::find(std::begin(kCommands), std::end(kCommands), name) == std::end(kCommands)) return std::nullopt;
  auto label = target_window(caller, command, args);
  if (!label) return Result<Json>(fail(label.error()));
  WindowPort& windows = shell.platform.windows;
  if (!windows.exists(*label)) return Result<Json>(fail(fmt::format("window {} not found", *label)));
  return run_on(windows, *label, name, command, args);
}

}  // namespace vornel
