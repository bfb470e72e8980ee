/*
 * Builds the messages for rejected command arguments. A caller makes a reason with
 * missing_key_reason or wrong_type_reason and wraps it with arg_error, which adds the key and
 * command; check_args_object writes its own message because no key is involved yet.
 */
#include "command/args.h"

#include <fmt/core.h>

namespace vornel {

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.dump());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      // A huge value would otherwise come back whole inside the rejection.
      if (text.size() > 64) return fmt::format("string of {} bytes", text.size());
      // The replace handler matters: with the default one, dump throws on invalid UTF-8. The
      // output is quoted and escaped; 64 bytes are still shown, 65 give "string of 65 bytes".
      return fmt::format("string {}", value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    // Covers the library's remaining kinds, binary and discarded.
    default:
      return "value";
  }
}

// For key "url" of command "open" with the missing-key reason: "invalid args `url` for command
// `open`: command open missing required key url".
std::string arg_error(std::string_view command, std::string_view key, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string wrong_type_reason(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

Result<void> check_args_object(const Json& args, std::string_view command) {
  if (args.is_object()) return {};
  return fail(fmt::format("invalid args for command `{}`: invalid type: {}, expected a map of named arguments",
                          command, describe_json_value(args)));
}

}  // namespace vornel
