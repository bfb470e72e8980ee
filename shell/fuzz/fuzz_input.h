#pragma once
// What every fuzz target shares: the input as text, cut into parts at a separator byte.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vornel::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Exactly `count` parts: the last takes the rest, missing ones are empty.
inline std::vector<std::string_view> split_parts(std::string_view text, char separator, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  parts.resize(count);
  return parts;
}

}  // namespace vornel::fuzz
