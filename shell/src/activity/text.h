#pragma once
// Text helpers for names that come from the system: never depend on the C locale.
#include <string>
#include <string_view>

namespace vornel {

// Valid UTF-8 as is; each maximal invalid subpart becomes one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The Unicode simple lower-case mapping of every code point. The input must be valid UTF-8.
std::string lowercase_utf8(std::string_view text);

}  // namespace vornel
