#include "main/window_plugin.h"

#include <string>

#include <fmt/core.h>

#include "command/args.h"
#include "main/shell.h"

namespace vornel {

namespace {

Result<std::string> target_window(std::string_view caller, std::string_view command, const Json& args) {
  auto label = optional_arg<std::string>(args, command, "label");
  if (!label) return fail(label.error());
  return label->value_or(std::string(caller));
}

Result<double> number_arg(const Json& args, std::string_view command, std::string_view key) {
  auto value = required_arg<Json>(args, command, key);
  if (!value) return fail(value.error());
  if (!value->is_number()) return fail(arg_error(command, key, wrong_type_reason(*value, "a number")));
  return value->get<double>();
}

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

}  // namespace

std::optional<Result<Json>> run_window_plugin(Shell& shell, std::string_view caller, std::string_view command,
                                              const Json& args) {
  constexpr std::string_view prefix = "plugin:window|";
  if (!command.starts_with(prefix)) return std::nullopt;
  const std::string_view name = command.substr(prefix.size());
  if (name != "set_size" && name != "set_always_on_top" && name != "start_dragging" && name != "hide") {
    return std::nullopt;
  }
  auto label = target_window(caller, command, args);
  if (!label) return Result<Json>(fail(label.error()));
  WindowPort& windows = shell.platform.windows;
  if (!windows.exists(*label)) return Result<Json>(fail(fmt::format("window {} not found", *label)));
  if (name == "set_size") return answer(set_size(windows, *label, command, args));
  if (name == "set_always_on_top") return answer(set_always_on_top(windows, *label, command, args));
  if (name == "start_dragging") return answer(windows.begin_drag(*label));
  return answer(windows.hide(*label));
}

}  // namespace vornel
