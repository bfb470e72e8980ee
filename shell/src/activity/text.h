#pragma once
// Text helpers for names that come from the system: never depend on the C locale.
#include <string>
#include <string_view>

#include "base/text.h"

namespace vornel {

// The Unicode simple lower-case mapping of every code point. The input must be valid UTF-8.
std::string lowercase_utf8(std::string_view text);

}  // namespace vornel
