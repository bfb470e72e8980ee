#pragma once
// Unicode case mapping from the platform's character tables; never depends on the C locale.
#include <string>
#include <string_view>

namespace vornel {

// The Unicode simple lower-case mapping of every code point. The input must be valid UTF-8.
std::string lowercase_utf8(std::string_view text);

}  // namespace vornel
