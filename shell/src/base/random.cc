/*
 * Draws bytes from a replaceable source until the request is filled, then writes them as
 * hexadecimal. Short draws continue where the last one ended, and a run of failures ends in an
 * error.
 */
#include "base/random.h"

#include <sys/random.h>

#include <cerrno>
#include <vector>

#include <fmt/core.h>

#include "base/text.h"

namespace vornel {

namespace {
// Interrupted or short draws happen; this many failures in a row means the source is broken.
constexpr int kMaxFailedDraws = 16;
}  // namespace

ssize_t system_random(void* buffer, std::size_t length) { return ::getrandom(buffer, length, 0); }

Result<std::string> random_hex(std::size_t bytes, RandomSource source) {
  std::vector<unsigned char> drawn(bytes);
  std::size_t filled = 0;
  int failed = 0;
  while (filled < drawn.size()) {
    // A source may return 0 without setting errno; clearing it keeps an older error out of the
    // message.
    errno = 0;
    const ssize_t got = source(drawn.data() + filled, drawn.size() - filled);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
      // Progress resets the count, so scattered interruptions never add up to the limit.
      failed = 0;
      continue;
    }
    const int error = errno;
    if (++failed == kMaxFailedDraws) {
      return fail(error != 0 ? fmt::format("the system's random source failed: {}", os_error_text(error))
                             : std::string("the system's random source gave no bytes"));
    }
  }
  std::string hex;
  hex.reserve(bytes * 2);
  // Two digits per byte keep leading zeros: 0x0a gives "0a". A request for zero bytes gives an
  // empty string without a draw.
  for (unsigned char b : drawn) hex += fmt::format("{:02x}", b);
  return hex;
}

}  // namespace vornel
