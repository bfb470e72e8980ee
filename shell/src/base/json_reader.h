#pragma once
// JSON text from outside the process, read without trusting its shape.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace vornel {

inline constexpr std::string_view kNotJson = "not valid JSON";

// Nesting is refused while parsing, past `max_depth` arrays and objects: the library copies,
// dumps and compares values recursively, so a deeper value would overflow the stack later.
// A lone UTF-16 surrogate escape (what JSON.stringify writes for a text cut inside a pair)
// reads as U+FFFD instead of failing the whole text. Errors: kNotJson, or the depth refusal.
Result<Json> read_json(std::string_view text, std::size_t max_depth);

// The text with every lone surrogate escape ("\ud83d" not followed by a low one, or a low one
// alone) written as "\ufffd"; nothing when it has none, so the common case copies nothing.
std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text);

}  // namespace vornel
