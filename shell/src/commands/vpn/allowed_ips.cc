/*
 * Rewrites a configuration text line by line, replacing the catch-all entries in AllowedIPs lines
 * with two halves that cover the same addresses. append_line picks out the lines with that key and
 * an equals sign and copies the others; append_rebuilt splits the value at commas and passes each
 * item to rewrite_allowed_ip_entry.
 */
#include "commands/vpn/allowed_ips.h"

#include <array>

#include "base/text.h"

namespace vornel {

namespace {

constexpr std::size_t kKeyLength = 10;
// Only these three spellings match; a line with another mix of case is copied unchanged.
constexpr std::array<std::string_view, 3> kKeyForms = {"AllowedIPs", "allowedips", "ALLOWEDIPS"};

bool starts_with_key(std::string_view text) {
  if (text.size() < kKeyLength) return false;
  for (auto form : kKeyForms) {
    if (text.starts_with(form)) return true;
  }
  return false;
}

// Keeps the indent, the key and whatever stands before the first "="; normalises the items.
void append_rebuilt(std::string& out, std::string_view line, std::size_t equals) {
  out.append(line.substr(0, equals));
  out += "= ";
  std::string_view value = trim_trailing_whitespace(line.substr(equals + 1));
  bool first = true;
  while (true) {
    const std::size_t comma = value.find(',');
    if (!first) out += ", ";
    first = false;
    // Without a comma, substr takes the whole remainder, so the last item is written before the
    // loop ends.
    out += rewrite_allowed_ip_entry(value.substr(0, comma));
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
}

void append_line(std::string& out, std::string_view line) {
  const std::size_t indent = leading_whitespace_length(line);
  const std::string_view rest = line.substr(indent);
  const std::size_t equals = starts_with_key(rest) ? rest.find('=', kKeyLength) : std::string_view::npos;
  if (equals == std::string_view::npos) {
    out.append(line);
  } else {
    // equals was found in the text after the indent, so the indent is added back.
    append_rebuilt(out, line, indent + equals);
  }
  out += '\n';
}

}  // namespace

std::string rewrite_allowed_ip_entry(std::string_view item) {
  item = trim_whitespace(item);
  if (item == "0.0.0.0/0") return "0.0.0.0/1, 128.0.0.0/1";
  if (item == "::/0") return "::/1, 8000::/1";
  return std::string(item);
}

std::string rewrite_allowed_ips_to_disable_killswitch(std::string_view config) {
  std::string out;
  out.reserve(config.size() + 32);
  while (!config.empty()) {
    const std::size_t feed = config.find('\n');
    std::string_view line = config.substr(0, feed);
    // Line ends become a bare line feed; a last line without a feed gains one in append_line.
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    append_line(out, line);
    config.remove_prefix(feed == std::string_view::npos ? config.size() : feed + 1);
  }
  return out;
}

}  // namespace vornel
