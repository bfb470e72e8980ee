/*
 * Writes log lines to standard output or standard error and offers an escaper for untrusted text.
 * write_line prints the message as it is, so callers must pass outside text through escape_for_log
 * first.
 */
#include "base/log.h"

#include <cstdio>
#include <mutex>

#include <fmt/core.h>

namespace vornel {

std::string escape_for_log(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      // The escape byte becomes the four characters \x1b; bytes from 0x80 up pass unchanged, which
      // keeps UTF-8 readable.
      out += fmt::format("\\x{:02x}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {
std::mutex g_log_mutex;

void write_line(std::FILE* stream, std::string_view tag, std::string_view message) {
  // One lock serves both streams and covers the flush, so lines from different threads do not mix.
  std::lock_guard lock(g_log_mutex);
  if (tag.empty()) {
    fmt::print(stream, "{}\n", message);
  } else {
    fmt::print(stream, "{} {}\n", tag, message);
  }
  std::fflush(stream);
}
}  // namespace

void log_info(std::string_view tag, std::string_view message) { write_line(stdout, tag, message); }
void log_error(std::string_view tag, std::string_view message) { write_line(stderr, tag, message); }

}  // namespace vornel
