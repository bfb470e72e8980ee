#pragma once
// Once per launch: ask the update endpoint whether a newer version is published, and offer its
// download page. Nothing is downloaded or installed.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "command/command.h"
#include "platform/http_client.h"

namespace vornel {

struct AppContext;
struct Shell;

struct UpdateSettings {
  std::string endpoint;
  std::string target;  // the manifest's platform key
  // Tests only: also open http download addresses on loopback.
  bool loopback_http_downloads = false;
};

struct Release {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  std::string download_url;
  std::string target;
};

struct UpdateCheck {
  enum class Outcome { kInitError, kError, kUpToDate, kAvailable };
  Outcome outcome = Outcome::kError;
  std::string error;
  Release release;
};

UpdateSettings update_settings(const AppContext& context);

// The package version, else the fixed stand-in.
std::string version_text(const AppContext& context);

// Negative, zero or positive as a is older, the same or newer; semantic versions with an
// optional leading "v".
Result<int> compare_versions(std::string_view a, std::string_view b);

// An RFC 3339 time in its canonical form ("T" and "Z" upper case).
Result<std::string> rfc3339(std::string_view text);

// A release newer than current, or none; an error for a manifest that cannot be read.
Result<std::optional<Release>> read_manifest(std::string_view text, const std::string& target,
                                             const std::string& current);

// The endpoint may be https, or http on loopback (the local platform server).
bool is_usable_endpoint(std::string_view url);
// Only https addresses reach the desktop's handler, and loopback http when the setting allows it.
bool is_openable_download(std::string_view url, bool loopback_http);

// Blocking; for a pool thread. Touches only the HTTP client.
UpdateCheck check_for_update(HttpClient& http, const UpdateSettings& settings, const std::string& current);

// The update-available event's payload.
Json update_payload(const Release& release);

// Main thread: the log lines, the event and, for a newer release, the dialog.
void report_update(Shell& shell, const UpdateCheck& check, const std::string& version);

// Main thread: the dialog's answer.
void answer_update_dialog(Shell& shell, const Release& release, bool download);

// The set-up step's task: the check on the run time, its report on the main thread.
void start_update_check(Shell& shell);

// "plugin:updater|check": the newer release's payload, or null.
void updater_check(Shell& shell, Reply reply);

}  // namespace vornel
