#pragma once
#include <string>

#include "platform/notifier.h"

namespace vornel {

// Freedesktop notifications through libnotify: title and body, no action, no icon of its own.
// Main thread only.
class LibnotifyNotifier final : public Notifier {
 public:
  explicit LibnotifyNotifier(std::string app_name) : app_name_(std::move(app_name)) {}
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  Result<void> notify(const Notification& notification) override;

 private:
  std::string app_name_;
};

}  // namespace vornel
