#include "commands/vpn_probe/ping.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "command/args.h"
#include "platform/process.h"

namespace vornel {

namespace {

constexpr std::size_t kMaxHostBytes = 253;
// ping's own wait for the reply (-W 2) and a margin for resolving the name and starting up.
constexpr std::chrono::seconds kPingDeadline{2 + 3};

bool is_host_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':';
}

// Digits with at most one point and at least one digit. from_chars never consults the C locale.
std::optional<double> read_decimal(std::string_view run) {
  const auto point = run.find('.');
  if (point != std::string_view::npos && run.find('.', point + 1) != std::string_view::npos) return std::nullopt;
  if (run.size() == (point == std::string_view::npos ? 0u : 1u)) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
  // Out of range either way: too many digits before the point read as infinity, a time below the
  // smallest double (only zeros before the point) as 0.
  if (ec == std::errc::result_out_of_range) {
    const std::string_view whole = run.substr(0, point);
    const bool below_one = whole.find_first_not_of('0') == std::string_view::npos;
    return below_one ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> rtt_in_line(std::string_view line) {
  auto marker = line.find("time=");
  if (marker == std::string_view::npos) marker = line.find("time<");
  if (marker == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(marker + 5);
  std::size_t end = 0;
  while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == '.')) ++end;
  auto value = read_decimal(rest.substr(0, end));
  if (!value) return std::nullopt;
  const double rounded = std::max(std::round(*value), 1.0);
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  return rounded >= kMax ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(rounded);
}

Result<Json> vpn_ping_host(const Json& args, TaskServices& services) {
  auto host = required_arg<std::string>(args, "vpn_ping_host", "host");
  if (!host) return fail(host.error());
  if (!is_valid_ping_host(*host)) return fail("Invalid host");
  // Linux's ping reads -W in seconds: one request, at most 2 s for its reply.
  auto ping = services.processes.run("ping", {"-c", "1", "-W", "2", *host}, kPingDeadline);
  if (!ping || ping->exit_code != 0) return Json(nullptr);
  auto rtt = parse_ping_rtt(ping->stdout_text);
  return rtt ? Json(*rtt) : Json(nullptr);
}

}  // namespace

bool is_valid_ping_host(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostBytes || host.front() == '-') return false;
  for (char c : host) {
    if (!is_host_char(c)) return false;
  }
  return true;
}

std::optional<std::uint32_t> parse_ping_rtt(std::string_view output) {
  while (!output.empty()) {
    const std::size_t feed = output.find('\n');
    std::string_view line = output.substr(0, feed);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (auto rtt = rtt_in_line(line)) return rtt;
    output.remove_prefix(feed == std::string_view::npos ? output.size() : feed + 1);
  }
  return std::nullopt;
}

std::vector<TaskCommand> ping_commands() { return {{"vpn_ping_host", vpn_ping_host}}; }

}  // namespace vornel
