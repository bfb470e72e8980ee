/*
 * Turns raw bytes into valid UTF-8 and lower-cases valid UTF-8. Decoding walks the input one
 * sequence at a time: classify gives the length and second-byte range for a lead byte, sequence_at
 * tests the following bytes, and the sign of its result decides between copying and replacing.
 * Lower-casing does no such checks, so bytes of unknown origin must be decoded first.
 */
#include "activity/text.h"

#include <glib.h>

#include <cstdint>

namespace vornel {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Lead {
  int length;  // 0: not a lead byte
  std::uint8_t second_min;
  std::uint8_t second_max;
};

// The second byte's range carries the rules against overlong forms, surrogates and values past U+10FFFF.
Lead classify(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Bytes of the valid sequence starting at i, or how many bytes form the invalid subpart (negated).
int sequence_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  if (b < 0x80) return 1;
  const Lead lead = classify(b);
  if (lead.length == 0) return -1;
  // For E2 82 41 the lead asks for three bytes, 82 fits and 41 does not, so the result is -2: one
  // U+FFFD stands for two bytes and 41 is read again as a letter. No result is 0, so the caller's
  // loop moves on.
  for (int k = 1; k < lead.length; ++k) {
    if (i + k >= s.size()) return -k;
    const auto c = static_cast<std::uint8_t>(s[i + k]);
    const bool ok = k == 1 ? (c >= lead.second_min && c <= lead.second_max) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return -k;
  }
  return lead.length;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const int n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append(kReplacement);
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::string lowercase_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b));
      ++i;
      continue;
    }
    const char* at = text.data() + i;
    // GLib does not validate here, so a malformed or cut sequence could make it read past the
    // text.
    const gunichar lower = g_unichar_tolower(g_utf8_get_char(at));
    char encoded[6];
    // The lower-case form may take a different number of bytes from the original, so the step
    // forward is measured on the input, not on what was written.
    out.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(lower, encoded)));
    i += static_cast<std::size_t>(g_utf8_next_char(at) - at);
  }
  return out;
}

}  // namespace vornel
