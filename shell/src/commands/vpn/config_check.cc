/*
 * Decides whether a tunnel configuration's text may go on to the tunnel tool, by a list of
 * permitted names. The size limit and the control-character scan cover the whole text first; then
 * the lines are checked in order, and the first refusal ends the walk with its error text. The
 * only thing carried from line to line, besides the line number, is whether a section header has
 * been seen.
 */
#include "commands/vpn/config_check.h"

#include <array>

#include <fmt/core.h>

#include "base/text.h"

namespace vornel {

namespace {

constexpr std::size_t kMaxNamedBytes = 64;

// Lower case throughout, because allowed_key lower-cases the name before comparing.
constexpr std::array<std::string_view, 10> kAllowedKeys = {
    "privatekey",   "address",    "dns",      "mtu",       "listenport",
    "publickey", "presharedkey", "allowedips", "endpoint", "persistentkeepalive",
};

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view blanks = " \t\r";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Outside text goes into the error only when it is short and printable.
std::string named(std::string_view text) {
  if (text.size() > kMaxNamedBytes) return "(a long name)";
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up is negative and fails the first test; where it is
    // unsigned, the second.
    if (c < 0x20 || c > 0x7E) return "(a name with unprintable characters)";
  }
  return std::string(text);
}

bool has_control_character(std::string_view config) {
  for (char c : config) {
    // Unsigned, so UTF-8 bytes from 0x80 up don't count as below 0x20 and pass.
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\n' && c != '\r' && c != '\t') || b == 0x7F) return true;
  }
  return false;
}

bool allowed_key(std::string_view key) {
  const std::string lower = ascii_lowercase(key);
  for (auto allowed : kAllowedKeys) {
    if (lower == allowed) return true;
  }
  return false;
}

// The tunnel tool reads everything after "#" as a comment and matches names without case.
Result<void> check_line(std::string_view line, std::size_t number, bool& in_section) {
  // The comment goes before the trim, so "[Peer] # home" becomes "[Peer]".
  line = trim_ascii(line.substr(0, line.find('#')));
  if (line.empty()) return {};
  if (line.front() == '[') {
    // The whole line must match: "[Peer] x" is refused.
    const std::string section = ascii_lowercase(line);
    if (section != "[interface]" && section != "[peer]") {
      return fail(fmt::format("WireGuard config has an unsupported section: {}", named(line)));
    }
    in_section = true;
    return {};
  }
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) {
    return fail(fmt::format("WireGuard config line {} is neither a section, a key nor a comment", number));
  }
  const std::string_view key = trim_ascii(line.substr(0, equals));
  if (!allowed_key(key)) return fail(fmt::format("WireGuard config key not allowed: {}", named(key)));
  if (!in_section) return fail(fmt::format("WireGuard config key {} stands before any section", named(key)));
  return {};
}

}  // namespace

Result<void> check_tunnel_config(std::string_view config) {
  if (config.size() > kMaxTunnelConfigBytes) return fail("WireGuard config is too large");
  if (has_control_character(config)) return fail("WireGuard config holds control characters");
  bool in_section = false;
  std::size_t number = 0;
  while (!config.empty()) {
    const std::size_t feed = config.find('\n');
    // Counts from 1 and includes blank lines, as an editor does.
    if (auto line = check_line(config.substr(0, feed), ++number, in_section); !line) return line;
    // A last line without a line feed uses up the rest, which ends the loop.
    config.remove_prefix(feed == std::string_view::npos ? config.size() : feed + 1);
  }
  return {};
}

}  // namespace vornel
