/*
 * Asks an update endpoint for a release manifest, compares its version with the running one, and
 * reports the result. The request and parsing run on the thread pool in check_for_update, which
 * gets copies of the settings and version; the result is then posted to the main thread, where the
 * Shell may be used. start_update_check leads to log lines, events and a dialog, while
 * updater_check hands the same result to a single reply. Both drop it once shutdown has begun. A
 * download address is checked only when the user chooses to open it.
 */
#include "main/update_check.h"

#include <asio/post.hpp>
#include <fmt/core.h>

#include "base/json_reader.h"
#include "base/log.h"
#include "base/text.h"
#include "context/app_context.h"
#include "context/build_settings.h"
#include "main/event_bus.h"
#include "main/shell.h"

namespace vornel {

namespace {

constexpr std::string_view kTag = "[Updater]";
constexpr std::chrono::seconds kRequestTimeout{20};
// A manifest is a few hundred bytes; notes of a long release a few KiB.
constexpr std::size_t kMaxManifestBytes = 1 << 20;
constexpr std::size_t kMaxManifestDepth = 16;
constexpr std::string_view kNotesDefault = "No specific details provided.";

void info(std::string_view message) { log_info(std::string(kTag), message); }
void error(std::string_view message) { log_error(std::string(kTag), message); }

// Empty text counts as no digits, so callers need no separate check for a missing number.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty `pre` means a full release, which compare_pre ranks above its pre-releases.
struct Version {
  std::uint64_t core[3] = {0, 0, 0};
  std::vector<std::string> pre;
};

Result<std::uint64_t> number(std::string_view text) {
  // Eighteen digits at most: the largest such value, 999999999999999999, fits in 64 bits, so the
  // loop below cannot overflow.
  if (!all_digits(text) || text.size() > 18) return fail("not a number");
  std::uint64_t value = 0;
  for (char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

// Gives at least one part, and keeps empty ones: "1..2" gives "1", "" and "2", and empty text
// gives one empty part. The parts are views into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto end = text.find(at);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text = text.substr(end + 1);
  }
}

// "v1.4.0-rc.1+b7" loses its "v" and "+b7", then splits into core 1, 4, 0 and pre-release "rc",
// "1". Exactly three numbers are required, so "1.4" fails, and so does "1.4.0-", whose pre-release
// part is empty.
Result<Version> parse_version(std::string_view text) {
  const std::string shown(text);
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  // Build data goes first because it may itself hold a dash: "1.0.0+a-b" must not be read as a
  // pre-release.
  text = text.substr(0, text.find('+'));
  Version version;
  const auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      if (part.empty()) return fail(fmt::format("invalid version {}", escape_for_log(shown)));
      version.pre.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return fail(fmt::format("invalid version {}", escape_for_log(shown)));
  for (std::size_t i = 0; i < 3; ++i) {
    auto value = number(core[i]);
    if (!value) return fail(fmt::format("invalid version {}", escape_for_log(shown)));
    version.core[i] = *value;
  }
  return version;
}

// Semantic versioning's order of pre-release identifiers.
int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // A version without pre-release identifiers is the later one: 1.0.0 comes after 1.0.0-rc.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool a_num = all_digits(a[i]);
    const bool b_num = all_digits(b[i]);
    if (a_num && b_num) {
      // Numbers are ordered without converting them, so their length cannot overflow anything: the
      // shorter one is smaller ("9" before "10"), and equal lengths fall through to the text
      // comparison, which agrees with numeric order. This counts on numbers without leading zeros.
      if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
    } else if (a_num != b_num) {
      // A numeric identifier comes before one with letters: "1" before "beta".
      return a_num ? -1 : 1;
    }
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  // All shared identifiers are equal here, so the shorter list comes first: "rc" before "rc.1".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Both limits are inclusive. The length test comes first, so a position near or past the end gives
// false and is never read.
bool two_digits(std::string_view text, std::size_t at, int low, int high) {
  if (at + 2 > text.size() || !all_digits(text.substr(at, 2))) return false;
  const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return value >= low && value <= high;
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

// Splits off just what the address checks need, the scheme and host, both lowercased except for a
// bracketed host. No value means the address is refused.
std::optional<UrlParts> url_parts(std::string_view url) {
  for (unsigned char c : url) {
    // Refuses spaces and control characters anywhere in the address. The unsigned type keeps bytes
    // above 0x7f from turning negative and being caught by the comparison.
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  }
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  UrlParts parts{ascii_lowercase(url.substr(0, colon)), ""};
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // User information would mislead the host check: in "localhost:x@other" the text before the
  // first colon is localhost, but the host is other.
  if (authority.find('@') != std::string_view::npos || authority.empty()) return std::nullopt;
  // An IPv6 host contains colons itself, so it is taken up to its closing bracket and not cut at
  // the first colon. The brackets stay, which is why is_loopback compares with "[::1]".
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = std::string(authority.substr(0, close + 1));
  } else {
    parts.host = ascii_lowercase(authority.substr(0, authority.find(':')));
  }
  if (parts.host.empty()) return std::nullopt;
  return parts;
}

bool is_loopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

void emit_update_event(Shell& shell, std::string_view event, const Json& payload) {
  if (auto sent = emit_event(shell, event, payload); !sent) {
    error(fmt::format("Failed to emit {} event: {}", event.substr(std::string_view("app://").size()), sent.error()));
  }
}

std::string dialog_message(const Release& release, const std::string& version) {
  // The default stands in only for absent notes; notes that are present but empty are shown empty.
  const std::string notes = release.body ? *release.body : std::string(kNotesDefault);
  return fmt::format(
      "A new version of Vornel ({}) is available. You are currently on version {}.\n\nRelease notes:\n{}\n\nWould "
      "you like to go to the download page?",
      release.version, version, notes);
}

}  // namespace

// The "updater" entry must exist in the plugin settings. Only the first endpoint is used, and it
// must be a string; with none listed, the endpoint keeps its initial value.
UpdateSettings update_settings(const AppContext& context) {
  UpdateSettings settings;
  const auto& updater = context.plugin_settings.at("updater");
  if (auto endpoints = updater.find("endpoints"); endpoints != updater.end() && !endpoints->empty()) {
    settings.endpoint = endpoints->front().get<std::string>();
  }
  settings.target = kUpdateTarget;
  settings.loopback_http_downloads = kUpdateLoopbackDownloads;
  return settings;
}

// For logs and the dialog only. The comparison uses the raw package version, and an empty one
// fails to parse there.
std::string version_text(const AppContext& context) {
  return context.package.version.empty() ? "unknown (from package_info)" : context.package.version;
}

// Gives -1, 0 or 1 as `a` is older than, equal to or newer than `b`. The first differing core
// number decides, and pre-releases count only when all three match. Build data is ignored, so
// 1.4.0+a equals 1.4.0+b.
Result<int> compare_versions(std::string_view a, std::string_view b) {
  auto left = parse_version(a);
  if (!left) return fail(left.error());
  auto right = parse_version(b);
  if (!right) return fail(right.error());
  for (std::size_t i = 0; i < 3; ++i) {
    if (left->core[i] != right->core[i]) return left->core[i] < right->core[i] ? -1 : 1;
  }
  return compare_pre(left->pre, right->pre);
}

// Checks the form and returns it with "T" and "Z" in their usual shape: "2024-05-01 10:00:00z"
// becomes "2024-05-01T10:00:00Z". The offset is kept, not converted. Days are checked as 1 to 31
// whatever the month, and second 60 is allowed for leap seconds. The minimum of 20 characters, the
// 19 of date and time plus a zone, is tested first and makes the fixed positions valid to read.
Result<std::string> rfc3339(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
  const bool shape = text.size() >= 20 && all_digits(text.substr(0, 4)) && text[4] == '-' &&
                     two_digits(text, 5, 1, 12) && text[7] == '-' && two_digits(text, 8, 1, 31) &&
                     (text[10] == 'T' || text[10] == 't' || text[10] == ' ') && two_digits(text, 11, 0, 23) &&
                     text[13] == ':' && two_digits(text, 14, 0, 59) && text[16] == ':' && two_digits(text, 17, 0, 60);
  if (!shape) return fail("not an RFC 3339 time");
  std::string out(text.substr(0, 19));
  out[10] = 'T';
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // A dot must be followed by at least one digit.
    if (end == at + 1) return fail("not an RFC 3339 time");
    out += text.substr(at, end - at);
    at = end;
  }
  // The zone has to be all that is left, so trailing text makes the whole time invalid.
  const std::string_view zone = text.substr(at);
  if (zone == "Z" || zone == "z") return out + "Z";
  if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && two_digits(zone, 1, 0, 23) && zone[3] == ':' &&
      two_digits(zone, 4, 0, 59)) {
    return out + std::string(zone);
  }
  return fail("not an RFC 3339 time");
}

// Has three results: an error for an unusable manifest, an empty optional when nothing newer is
// offered, and a filled one for a newer release. `target` is the key looked up under "platforms".
Result<std::optional<Release>> read_manifest(std::string_view text, const std::string& target,
                                             const std::string& current) {
  auto manifest = read_json(text, kMaxManifestDepth);
  if (!manifest) return fail(fmt::format("the release manifest is not valid JSON: {}", manifest.error()));
  if (!manifest->is_object()) return fail("the release manifest is not a JSON object");
  // A field of the wrong type is treated like a missing one; that fails for the version and
  // address but only leaves out the date and notes.
  const auto text_field = [&](const Json& object, const char* key) -> std::optional<std::string> {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto version = text_field(*manifest, "version");
  if (!version) return fail("the release manifest has no version");
  auto newer = compare_versions(*version, current);
  // Reads as one sentence because the inner text starts with "invalid version"; changing that
  // wording changes this message too.
  if (!newer) return fail(fmt::format("the release manifest has an {}", newer.error()));
  // Decided before the platforms are looked at, so an equal or older version needs no entry for
  // this target.
  if (*newer <= 0) return std::optional<Release>();
  auto platforms = manifest->find("platforms");
  if (platforms == manifest->end() || !platforms->is_object() || !platforms->contains(target) ||
      !platforms->at(target).is_object()) {
    return fail(fmt::format("the release manifest has no release for {}", target));
  }
  auto url = text_field(platforms->at(target), "url");
  if (!url) return fail(fmt::format("the release manifest has no download address for {}", target));
  Release release;
  release.version = *version;
  release.current_version = current;
  // Kept as written; its form is checked only when it is logged or put in a payload, so a bad date
  // does not hide the release.
  release.date = text_field(*manifest, "pub_date");
  release.body = text_field(*manifest, "notes");
  release.download_url = *url;
  release.target = target;
  return std::optional<Release>(std::move(release));
}

bool is_usable_endpoint(std::string_view url) {
  auto parts = url_parts(url);
  return parts && (parts->scheme == "https" || (parts->scheme == "http" && is_loopback(parts->host)));
}

// Plain http passes only when the caller allows it and the host is loopback, whereas
// is_usable_endpoint accepts loopback http without a setting.
bool is_openable_download(std::string_view url, bool loopback_http) {
  auto parts = url_parts(url);
  if (!parts) return false;
  return parts->scheme == "https" || (loopback_http && parts->scheme == "http" && is_loopback(parts->host));
}

// Waits for the HTTP answer, so it belongs on the thread pool. It does not touch the Shell.
// Branches that set only the error text leave the outcome at its initial value, and that value
// decides how they are reported.
UpdateCheck check_for_update(HttpClient& http, const UpdateSettings& settings, const std::string& current) {
  UpdateCheck check;
  if (!is_usable_endpoint(settings.endpoint)) {
    check.outcome = UpdateCheck::Outcome::kInitError;
    check.error = fmt::format("the update endpoint {} is neither https nor loopback http",
                              escape_for_log(settings.endpoint));
    return check;
  }
  auto answer = http.get(settings.endpoint, kRequestTimeout, kMaxManifestBytes);
  if (!answer) {
    check.error = fmt::format("could not reach {}: {}", settings.endpoint, answer.error());
    return check;
  }
  // The endpoint's way of saying that nothing newer is published.
  if (answer->status == 204) {
    check.outcome = UpdateCheck::Outcome::kUpToDate;
    return check;
  }
  if (answer->status != 200) {
    check.error = fmt::format("{} answered status {}", settings.endpoint, answer->status);
    return check;
  }
  auto release = read_manifest(answer->body, settings.target, current);
  if (!release) {
    check.error = release.error();
    return check;
  }
  // The outer result has already been checked; the inner optional tells a newer release from none.
  check.outcome = *release ? UpdateCheck::Outcome::kAvailable : UpdateCheck::Outcome::kUpToDate;
  if (*release) check.release = std::move(**release);
  return check;
}

Json update_payload(const Release& release) {
  Json payload = Json::object();
  payload["version"] = release.version;
  payload["current_version"] = release.current_version;
  // A missing date becomes null, while one that cannot be read becomes a fixed text, so the page
  // can tell the two apart and still gets the rest of the release.
  if (!release.date) {
    payload["date"] = nullptr;
  } else if (auto date = rfc3339(*release.date)) {
    payload["date"] = *date;
  } else {
    payload["date"] = "Invalid date format";
  }
  payload["body"] = release.body ? Json(*release.body) : Json(nullptr);
  payload["download_url"] = release.download_url;
  payload["target"] = release.target;
  return payload;
}

// Main thread only. The first three outcomes log, send one event and return; only an available
// release reaches the code below the switch.
void report_update(Shell& shell, const UpdateCheck& check, const std::string& version) {
  switch (check.outcome) {
    case UpdateCheck::Outcome::kInitError:
      error(fmt::format("Failed to get updater instance: {} (App's current version: {})", check.error, version));
      emit_update_event(shell, "app://updater-init-error", check.error);
      return;
    case UpdateCheck::Outcome::kError:
      // The log gets the escaped text because the error can quote the manifest; the event carries
      // it unescaped.
      error(fmt::format("Update check failed: {} (App's current version: {})", escape_for_log(check.error), version));
      emit_update_event(shell, "app://update-error", check.error);
      return;
    case UpdateCheck::Outcome::kUpToDate:
      info(fmt::format("No update available. (App's current version: {})", version));
      emit_update_event(shell, "app://update-not-available", nullptr);
      return;
    case UpdateCheck::Outcome::kAvailable:
      break;
  }
  const Release& release = check.release;
  info(fmt::format("Update available! New version: {}, App's current version: {}", escape_for_log(release.version),
                   version));
  info(fmt::format("Manifest also indicates current version as: {}", escape_for_log(release.current_version)));
  if (release.date) {
    if (auto date = rfc3339(*release.date)) {
      info(fmt::format("Update date from manifest: {}", *date));
    } else {
      error(fmt::format("Error formatting date: {}", date.error()));
    }
  }
  if (release.body) info(fmt::format("Update details (notes): {}", escape_for_log(*release.body)));
  info(fmt::format("Update available for target: {}. Download URL: {}", escape_for_log(release.target),
                   escape_for_log(release.download_url)));
  const DialogSpec dialog{fmt::format("Update Available: Version {}", release.version), dialog_message(release, version),
                          "Download", "Cancel"};
  // The release is copied into the callback, so it stays valid whenever the user answers, even
  // after `check` is gone. Shutdown is tested at that moment too.
  shell.platform.dialogs.ask(dialog, [&shell, release](bool download) {
    if (!shell.shutting_down.load()) answer_update_dialog(shell, release, download);
  });
  emit_update_event(shell, "app://update-available-manual", update_payload(release));
}

void answer_update_dialog(Shell& shell, const Release& release, bool download) {
  if (!download) {
    info("Download dialog 'Cancel' button clicked or dialog closed.");
    return;
  }
  const std::string shown = escape_for_log(release.download_url);
  // read_manifest only requires the address to be a string, so this is where its scheme and host
  // are checked, just before it is opened.
  if (!is_openable_download(release.download_url, update_settings(shell.context).loopback_http_downloads)) {
    error(fmt::format("Refused to open download URL {}: only https addresses are opened", shown));
    return;
  }
  info(fmt::format("User chose to download. Opening URL: {}", shown));
  if (auto opened = shell.platform.urls.open(release.download_url); !opened) {
    error(fmt::format("Failed to open download URL {}: {}", shown, opened.error()));
  }
}

void start_update_check(Shell& shell) {
  const std::string version = version_text(shell.context);
  info(fmt::format("Current app version from package_info: {}", version));
  info("Checking for updates (endpoints are configured in the application manifest)...");
  HttpClient& http = shell.platform.http;
  AppLoop& loop = shell.platform.loop;
  // Settings and version are copied while still on the calling thread. The worker only passes the
  // shell reference along and leaves its use to the posted task, which first checks for shutdown.
  asio::post(shell.runtime, [&http, &loop, &shell, settings = update_settings(shell.context),
                             current = shell.context.package.version, version] {
    auto check = check_for_update(http, settings, current);
    loop.post_to_main([&shell, check = std::move(check), version] {
      if (!shell.shutting_down.load()) report_update(shell, check, version);
    });
  });
}

// Uses the same check as the start-up one but shows no dialog and sends no events: a newer release
// answers with its payload, none with null, and both kinds of failure with an error. During
// shutdown the reply is dropped without being called.
void updater_check(Shell& shell, Reply reply) {
  HttpClient& http = shell.platform.http;
  AppLoop& loop = shell.platform.loop;
  std::atomic<bool>& shutting_down = shell.shutting_down;
  // The lambda is mutable so that the reply can be moved on into the posted task; in a const
  // lambda the move would turn into a copy.
  asio::post(shell.runtime, [&http, &loop, &shutting_down, settings = update_settings(shell.context),
                             current = shell.context.package.version, reply = std::move(reply)]() mutable {
    auto check = check_for_update(http, settings, current);
    loop.post_to_main([&shutting_down, check = std::move(check), reply = std::move(reply)] {
      if (shutting_down.load()) return;
      switch (check.outcome) {
        case UpdateCheck::Outcome::kAvailable:
          reply(update_payload(check.release));
          return;
        case UpdateCheck::Outcome::kUpToDate:
          reply(Json(nullptr));
          return;
        default:
          reply(fail(check.error));
      }
    });
  });
}

}  // namespace vornel
