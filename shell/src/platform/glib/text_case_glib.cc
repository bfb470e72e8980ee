/*
 * Lowercases UTF-8 one code point at a time, so the result may differ from the input in byte
 * length.
 */
#include "platform/text_case.h"

#include <glib.h>

namespace vornel {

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
    // GLib does not validate here: the text must be well-formed UTF-8, or the read could pass its
    // end.
    const gunichar lower = g_unichar_tolower(g_utf8_get_char(at));
    char encoded[6];
    out.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(lower, encoded)));
    i += static_cast<std::size_t>(g_utf8_next_char(at) - at);
  }
  return out;
}

}  // namespace vornel
