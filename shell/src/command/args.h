/*
 * Reads typed values out of a command's JSON arguments and turns a bad shape into an error Result.
 * required_arg and optional_arg share one path: check that the arguments are an object, find the
 * key, ask ArgKind<T> whether the value fits, then convert it. They differ in how they treat a
 * missing or null value.
 */
#pragma once
// Reads a command's named arguments; rejections name the key and the command.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace vornel {

std::string describe_json_value(const Json& value);

// Left undefined, so asking for a type without a specialisation fails to compile. A new type needs
// expected, matches and get.
template <class T>
struct ArgKind;

template <>
struct ArgKind<bool> {
  static constexpr std::string_view expected = "a boolean";
  // Nothing is coerced: 1 and "true" are refused.
  static bool matches(const Json& v) { return v.is_boolean(); }
  static bool get(const Json& v) { return v.get<bool>(); }
};

template <>
struct ArgKind<std::string> {
  static constexpr std::string_view expected = "a string";
  static bool matches(const Json& v) { return v.is_string(); }
  static std::string get(const Json& v) { return v.get<std::string>(); }
};

template <>
struct ArgKind<Json> {
  static constexpr std::string_view expected = "a value";
  // Null matches too, so required_arg<Json> accepts an explicit null as long as the key is there.
  static bool matches(const Json&) { return true; }
  static Json get(const Json& v) { return v; }
};

std::string arg_error(std::string_view command, std::string_view key, std::string_view reason);
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string wrong_type_reason(const Json& value, std::string_view expected);

// Arguments must arrive as one JSON object; anything else rejects every command that reads one.
Result<void> check_args_object(const Json& args, std::string_view command);

template <class T>
Result<T> required_arg(const Json& args, std::string_view command, std::string_view key) {
  if (auto object = check_args_object(args, command); !object) return fail(object.error());
  auto it = args.find(key);
  if (it == args.end()) return fail(arg_error(command, key, missing_key_reason(command, key)));
  // matches must come before get, because the library throws when a value is converted to the
  // wrong type.
  if (!ArgKind<T>::matches(*it)) return fail(arg_error(command, key, wrong_type_reason(*it, ArgKind<T>::expected)));
  return ArgKind<T>::get(*it);
}

// Missing or null reads as absent.
template <class T>
Result<std::optional<T>> optional_arg(const Json& args, std::string_view command, std::string_view key) {
  if (auto object = check_args_object(args, command); !object) return fail(object.error());
  auto it = args.find(key);
  // Null is tested before the type, or an explicit null for a string would be rejected instead of
  // read as absent.
  if (it == args.end() || it->is_null()) return std::optional<T>{};
  if (!ArgKind<T>::matches(*it)) return fail(arg_error(command, key, wrong_type_reason(*it, ArgKind<T>::expected)));
  return std::optional<T>{ArgKind<T>::get(*it)};
}

}  // namespace vornel
