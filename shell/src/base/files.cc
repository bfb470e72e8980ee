/*
 * Replaces and reads files and creates private folders through POSIX calls, reporting each failure
 * as a Result. A replacement goes through a temporary file in the target's folder: fill sets its
 * mode, writes, flushes and closes it, then it is renamed over the target and flush_folder makes
 * the new entry durable. Reading and folder creation open first and then check ownership on the
 * open descriptor, so check and use concern the same object. Fd closes descriptors on early
 * returns.
 */
#include "base/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/core.h>

#include "base/text.h"

namespace vornel {

namespace {

// Closes the descriptor on every way out.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now, so that a failing close (a late write error on some file systems) is seen.
  int close_now() {
    const int rc = ::close(fd);
    // Cleared even when close fails: closing the number again in the destructor could hit a
    // descriptor another thread has since been given.
    fd = -1;
    return rc;
  }
};

std::string step_error(std::string_view step, const std::filesystem::path& path, int error_number) {
  return fmt::format("{} {}: {}", step, path.string(), os_error_text(error_number));
}

// Returns 0 or the errno value. A write may take only part of the bytes, so the view shrinks by
// what was accepted and the loop goes on with the rest; a signal before any byte was written just
// repeats the call.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Everything between creating the temporary file and renaming it; the caller removes it on failure.
Result<void> fill(Fd& file, const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  // mkostemp has already created the file as 0600, so that mode needs no call. Unlike a mode given
  // at creation, fchmod is not narrowed by the umask.
  if (mode != 0600 && ::fchmod(file.fd, mode) != 0) return fail(step_error("cannot set the mode of", path, errno));
  if (int error = write_all(file.fd, bytes); error != 0) return fail(step_error("cannot write", path, error));
  // The contents must reach the disk before the rename, or a crash could leave the final name on
  // an empty or partial file.
  if (::fsync(file.fd) != 0) return fail(step_error("cannot flush", path, errno));
  if (file.close_now() != 0) return fail(step_error("cannot write", path, errno));
  return {};
}

// A file's own fsync does not cover its name; the rename changes the folder, so the folder needs a
// flush too.
Result<void> flush_folder(const std::filesystem::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return fail(step_error("cannot open the folder", folder, errno));
  // Some file systems cannot flush a folder at all; the rename is then as durable as they allow.
  if (::fsync(dir.fd) != 0 && errno != EINVAL) return fail(step_error("cannot flush the folder", folder, errno));
  return {};
}

}  // namespace

Result<void> replace_file_durably(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  // A bare file name has no parent, so the current folder is used. The temporary file must share
  // the target's folder because rename cannot cross file systems. For "conf/a.json" the template
  // is "conf/.a.json.XXXXXX", and mkostemp writes the chosen name over the X's in place.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  // O_EXCL under the hood: a name that exists, a link included, is never opened.
  Fd file(::mkostemp(temp.data(), O_CLOEXEC));
  if (file.fd < 0) return fail(step_error("cannot create a file in", folder, errno));
  if (auto filled = fill(file, path, bytes, mode); !filled) {
    ::unlink(temp.c_str());
    return filled;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(step_error("cannot replace", path, error));
  }
  return flush_folder(folder);
}

// The link test matters for a status from lstat; fstat on an open descriptor describes the opened
// file itself. A link count other than 1 is refused because the same contents could be reached or
// changed under another name.
Result<void> check_own_file(const std::filesystem::path& path, const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return fail(fmt::format("{} is a symbolic link", path.string()));
  if (!S_ISREG(status.st_mode)) return fail(fmt::format("{} is not a regular file", path.string()));
  if (status.st_uid != ::geteuid()) return fail(fmt::format("{} belongs to another user", path.string()));
  if (status.st_nlink != 1) return fail(fmt::format("{} has a second name (a hard link)", path.string()));
  return {};
}

Result<void> check_own_file_or_absent(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // Only a missing entry counts as absent; other failures, such as a folder that may not be
    // searched, are errors.
    if (errno == ENOENT) return {};
    return fail(step_error("cannot inspect", path, errno));
  }
  return check_own_file(path, status);
}

Result<std::string> read_own_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Non-blocking, so that a FIFO planted at the path is opened at once and then refused.
  Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) {
    if (errno == ELOOP) return fail(fmt::format("{} is a symbolic link", path.string()));
    return fail(step_error("cannot open", path, errno));
  }
  struct stat status {};
  // Taken from the descriptor, not the path, so swapping the file after the open cannot change
  // what was checked.
  if (::fstat(file.fd, &status) != 0) return fail(step_error("cannot inspect", path, errno));
  if (auto own = check_own_file(path, status); !own) return fail(own.error());
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(step_error("cannot read", path, errno));
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Tested on the bytes really read, so a file that grows meanwhile is still bounded. Exactly
    // max_bytes passes, and the string exceeds the limit by at most one buffer before the refusal.
    if (bytes.size() > max_bytes) return fail(fmt::format("{} is too large", path.string()));
  }
}

Result<void> make_private_folder(const std::filesystem::path& path) {
  std::error_code ec;
  // An existing folder is no error here, which is why owner and mode are still checked and set
  // below, for old and new folders alike.
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(step_error("cannot create", path, ec.value()));
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return fail(step_error("cannot open", path, errno));
  struct stat status {};
  if (::fstat(dir.fd, &status) != 0) return fail(step_error("cannot inspect", path, errno));
  if (status.st_uid != ::geteuid()) return fail(fmt::format("{} belongs to another user", path.string()));
  if (::fchmod(dir.fd, 0700) != 0) return fail(step_error("cannot restrict to its owner", path, errno));
  return {};
}

Result<std::filesystem::path> make_temporary_folder(std::string_view prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return fail(fmt::format("no temporary directory: {}", os_error_text(ec.value())));
  std::string name = (base / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp fills in the X's inside name, so the string must be writable and holds the real path
  // only after success.
  if (::mkdtemp(name.data()) == nullptr) return fail(step_error("cannot create a folder in", base, errno));
  return std::filesystem::path(name);
}

}  // namespace vornel
