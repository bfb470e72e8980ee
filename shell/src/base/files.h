#pragma once
// The files and folders the shell writes. POSIX only; every error names the step and the OS reason.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vornel {

// Writes `bytes` to a new file of a unique name in the same folder (created 0600, then given
// `mode`), flushes it to disk, renames it over `path` and flushes the folder. Whatever stands at
// `path` (a link included) is replaced, never written through; on failure `path` is unchanged and
// the temporary file is gone.
Result<void> replace_file_durably(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Why a file's status does not describe a regular file of this user's with one name, or nothing.
Result<void> check_own_file(const std::filesystem::path& path, const struct stat& status);

// Nothing at `path`, or a file that passes `check_own_file`. Links are not followed.
Result<void> check_own_file_or_absent(const std::filesystem::path& path);

// The bytes of a file that passes `check_own_file`, read without following a link and without
// waiting on a FIFO; refused when it holds more than `max_bytes`.
Result<std::string> read_own_file(const std::filesystem::path& path, std::size_t max_bytes);

// Creates the folder and its missing parents and restricts it to this user (0700); refused when
// something other than a folder of this user's stands there.
Result<void> make_private_folder(const std::filesystem::path& path);

// A new folder of an unguessable name in the temporary directory, 0700.
Result<std::filesystem::path> make_temporary_folder(std::string_view prefix);

}  // namespace vornel
