#pragma once
// UTF-8 text helpers that never consult the C locale.
#include <string>
#include <string_view>

namespace vornel {

// Invalid sequences become U+FFFD, one per maximal invalid subpart.
std::string decode_utf8_lossy(std::string_view bytes);

// The Unicode White_Space set (U+FEFF is not in it).
bool is_unicode_whitespace(char32_t c);

// Byte length of the run of white space at the start / end of valid UTF-8 text.
std::size_t leading_whitespace_length(std::string_view text);
std::size_t trailing_whitespace_length(std::string_view text);

std::string_view trim_whitespace(std::string_view text);
std::string_view trim_trailing_whitespace(std::string_view text);

std::string ascii_lowercase(std::string_view text);

// An OS error number as "<description> (os error <n>)".
std::string os_error_text(int error_number);

}  // namespace vornel
