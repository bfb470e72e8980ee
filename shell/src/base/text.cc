/*
 * Decodes, measures and trims UTF-8 by bytes, and formats OS errors. valid_sequence_length is the
 * base of it: the decoder uses its two results to copy or replace, and the white space functions
 * use it to find one character, which code_point then turns into a number for
 * is_unicode_whitespace. The trimming functions return views into the caller's text, which must
 * outlive them.
 */
#include "base/text.h"

#include <cstring>

#include <fmt/core.h>

namespace vornel {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid sequence starting at text[i], or 0 with `consumed` set to the bytes of the
// maximal invalid subpart to replace by one U+FFFD.
std::size_t valid_sequence_length(std::string_view text, std::size_t i, std::size_t& consumed) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // At least one byte is consumed even for a bad lead, so the decoder's loop ends.
  consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after ED and
    // values past U+10FFFF after F4.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return 0;
    const auto b = static_cast<unsigned char>(text[i + k]);
    const bool ok = k == 1 ? (b >= low && b <= high) : is_continuation(b);
    if (!ok) return 0;
    // Grows with each byte that fits: E2 82 41 fails at 41 with consumed at 2, so 41 is decoded
    // afresh. Input that ends early keeps the count of the bytes seen.
    consumed = k + 1;
  }
  return length;
}

// Decodes the code point of a valid sequence.
char32_t code_point(std::string_view seq) {
  const auto b0 = static_cast<unsigned char>(seq[0]);
  if (seq.size() == 1) return b0;
  // The shift leaves the lead's payload bits, 0x0F for three bytes. E2 80 A8 gives 2, then 0x80,
  // then 0x2028, a line separator. An empty view must not be passed, since seq[0] is read at once.
  char32_t c = b0 & (0xFF >> (seq.size() + 1));
  for (std::size_t k = 1; k < seq.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(seq[k]) & 0x3F);
  return c;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence_length(bytes, i, consumed);
    if (length == 0) {
      out += kReplacement;
      i += consumed;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t leading_whitespace_length(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence_length(text, i, consumed);
    // The length test comes first so that code_point never gets an empty view; an invalid byte
    // ends the run.
    if (length == 0 || !is_unicode_whitespace(code_point(text.substr(i, length)))) break;
    i += length;
  }
  return i;
}

std::size_t trailing_whitespace_length(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Steps back over continuation bytes to a possible lead, at most four bytes in all, the
    // longest sequence UTF-8 has.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence_length(text, start, consumed);
    // The sequence must fill the whole stretch up to end; a stray continuation byte or a cut
    // sequence does not, and ends the run. For "a" followed by E3 80 80 (U+3000), end goes from 4
    // to 1, "a" stops the loop and the result is 3.
    if (length != end - start || !is_unicode_whitespace(code_point(text.substr(start, length)))) break;
    end = start;
  }
  return text.size() - end;
}

std::string_view trim_trailing_whitespace(std::string_view text) {
  return text.substr(0, text.size() - trailing_whitespace_length(text));
}

std::string_view trim_whitespace(std::string_view text) {
  // Text of white space alone is emptied here, so the trailing pass finds nothing and no byte is
  // counted twice.
  text.remove_prefix(leading_whitespace_length(text));
  return trim_trailing_whitespace(text);
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes of multi-byte characters lie outside A to Z, so they stay as they are and the length
    // does not change.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string os_error_text(int error_number) {
  char buffer[256];
  // The GNU strerror_r returns its text, which may or may not live in the buffer.
  const char* description = strerror_r(error_number, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", description, error_number);
}

}  // namespace vornel
