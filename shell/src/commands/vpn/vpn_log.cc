#include "commands/vpn/vpn_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

namespace vornel {

std::uint64_t vpn_log_timestamp(std::chrono::system_clock::time_point now) {
  const auto since = now.time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void vpn_log(Paths& paths, std::string_view message) {
  const std::string line = fmt::format("{} {}\n", vpn_log_timestamp(std::chrono::system_clock::now()), message);
  auto dir = paths.log_dir();
  if (!dir) return;
  std::error_code ec;
  std::filesystem::create_directories(dir->parent_path(), ec);
  ::mkdir(dir->c_str(), 0700);
  const auto file = *dir / kVpnLogFile;
  // No link is followed: a planted link must not turn our appends into writes elsewhere.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  // One write per line, so lines of commands running at once never interleave inside a line.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace vornel
