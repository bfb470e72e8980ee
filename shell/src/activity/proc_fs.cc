/*
 * Turns the text files under /proc into names and numbers for the game scan and the resource
 * samples. The stat, status and network readers load a text and hand it to a parser that takes
 * only a string, so parsing needs no file system. Shared helpers read a file to its end, split a
 * line on blanks and convert one field to a number. A process can vanish between being listed and
 * being read, so the per-process readers answer with an empty optional, while the machine-wide
 * ones return an error text.
 */
#include "activity/proc_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>
#include <system_error>
#include <memory>

#include <fmt/core.h>

namespace vornel {

namespace {

// Accepts the text only when all of it is a number that fits T: "12" gives 12, while "", "12a", "
// 12" and a value too large for T give nothing. The comparison with the end rejects trailing
// characters, since from_chars stops at them without an error.
template <class T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits on runs of blanks.
std::vector<std::string_view> fields_of(std::string_view line) {
  // The views point into `line`, so the caller's text must outlive them. A newline is not a blank
  // here and stays attached to its field: "7 8\n" gives "7" and "8\n".
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // After trailing blanks the second loop takes nothing; the check keeps that empty field out of
    // the list.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Takes errno as it stands, so it must run straight after the failed read, before another call can
// change it.
std::string read_error(const std::filesystem::path& path) {
  const int error = errno;
  return fmt::format("Failed to read {}: {} (os error {})", path.string(), std::generic_category().message(error), error);
}

// Built by appending: a scan makes a few of these per process, and path joins cost more than the read.
std::string pid_file(const std::filesystem::path& root, int pid, std::string_view name) {
  std::string path = root.native();
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, pid);
  path += '/';
  path.append(digits, end);
  path += '/';
  path += name;
  return path;
}

// Reads until end of file instead of asking for the size first, because /proc files report a size
// of zero. An empty file gives an empty string; no value means that the open or a read failed,
// with errno left at the cause.
std::optional<std::string> read_file_at(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // close may overwrite errno, which `read_error` reports later, so the value from the read is
      // put back.
      const int error = errno;
      ::close(fd);
      errno = error;
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Space-separated pids, as a children file holds them.
void append_pids(std::string_view text, std::vector<int>& pids) {
  for (std::string_view field : fields_of(text)) {
    // A newline that ends the file is still attached to the last field. In "12 34 \n" it is a
    // field of its own, becomes empty here and then fails to parse, which leaves 12 and 34.
    if (!field.empty() && field.back() == '\n') field.remove_suffix(1);
    if (auto pid = parse_number<int>(field); pid && *pid > 0) pids.push_back(*pid);
  }
}

}  // namespace

std::optional<std::string> read_small_file(const std::filesystem::path& path) { return read_file_at(path.c_str()); }

std::optional<std::vector<int>> list_children(const std::filesystem::path& root, int pid) {
  const std::string tasks = pid_file(root, pid, "task");
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(tasks.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::vector<int> children;
  // Separates a process without children from a kernel without the files: one readable children
  // file, even an empty one, makes the answer a list. With none, the caller gets no value and can
  // fall back to scanning all pids.
  bool listed = false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    const std::string file = tasks + '/' + entry->d_name + "/children";
    // A thread that ends meanwhile takes its file with it; its children were listed under it or
    // have moved to another parent.
    if (auto text = read_file_at(file.c_str())) {
      listed = true;
      append_pids(*text, children);
    }
  }
  if (!listed) return std::nullopt;
  return children;
}

std::vector<int> list_pids(const std::filesystem::path& root) {
  std::vector<int> pids;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(root.c_str()), ::closedir);
  if (!dir) return pids;
  while (const dirent* entry = ::readdir(dir.get())) {
    // The parse is the filter: names such as "self", "." or "meminfo" are not whole numbers and
    // drop out.
    if (auto pid = parse_number<int>(entry->d_name); pid && *pid > 0) pids.push_back(*pid);
  }
  return pids;
}

std::string executable_file_name(std::string_view cmdline) {
  // Without a NUL, find gives npos and substr takes the whole text. For "C:\games\foo.exe"
  // followed by NUL and "-w" the result is "foo.exe"; an empty command line gives an empty name.
  const std::string_view first = cmdline.substr(0, cmdline.find('\0'));
  const std::size_t slash = first.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? first : first.substr(slash + 1));
}

std::optional<std::string> process_name(const std::filesystem::path& root, int pid) {
  // The name is at most 16 bytes with its newline, so one read takes it whole.
  const int fd = ::open(pid_file(root, pid, "comm").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[64];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n < 0) return std::nullopt;
  auto comm = std::make_optional<std::string>(buffer, static_cast<std::size_t>(n));
  if (!comm->empty() && comm->back() == '\n') comm->pop_back();
  // Fifteen bytes may be a cut name or one of exactly that length, so the command line decides:
  // "averylongprogra" with "/opt/averylongprogram.bin" becomes "averylongprogram.bin". A process
  // that renamed itself fails the prefix test and keeps its kernel name, as does one whose command
  // line is empty or unreadable.
  if (comm->size() != kCommBytes) return comm;
  const auto cmdline = read_file_at(pid_file(root, pid, "cmdline").c_str());
  if (!cmdline) return comm;
  std::string full = executable_file_name(*cmdline);
  if (full.size() > comm->size() && full.compare(0, comm->size(), *comm) == 0) return full;
  return comm;
}

// For "42 (a) b) S 7 ..." the cut leaves "S 7 ...", so field 0 is the state and field 1 the parent
// pid 7. A short text, or a non-number in one of the three fields used, yields nothing rather than
// a partial record.
std::optional<ProcStat> parse_proc_stat(std::string_view text) {
  // The name sits in parentheses and may itself hold blanks and parentheses: cut at the last ')'.
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  const auto fields = fields_of(text.substr(close + 1));
  // After the name: state, ppid, ..., utime is the 12th and stime the 13th field.
  if (fields.size() < 13) return std::nullopt;
  const auto ppid = parse_number<int>(fields[1]);
  const auto utime = parse_number<std::uint64_t>(fields[11]);
  const auto stime = parse_number<std::uint64_t>(fields[12]);
  if (!ppid || !utime || !stime) return std::nullopt;
  return ProcStat{*ppid, *utime + *stime};
}

std::optional<ProcStat> read_proc_stat(const std::filesystem::path& root, int pid) {
  const auto text = read_file_at(pid_file(root, pid, "stat").c_str());
  if (!text) return std::nullopt;
  return parse_proc_stat(*text);
}

// A line "VmRSS: 2048 kB" splits into "2048" and "kB" and gives 2097152 bytes. A missing line
// counts as zero, but a line of another shape yields no value, so callers can tell the two apart.
// The newline in the search text ties the match to the start of a line.
std::optional<std::uint64_t> parse_rss_bytes(std::string_view status) {
  const std::size_t at = status.find("\nVmRSS:");
  // Kernel threads have no VmRSS line: nothing resident of their own.
  if (at == std::string_view::npos) return 0;
  const std::size_t end = status.find('\n', at + 1);
  const auto fields = fields_of(status.substr(at + 7, end - (at + 7)));
  if (fields.size() != 2 || fields[1] != "kB") return std::nullopt;
  const auto kib = parse_number<std::uint64_t>(fields[0]);
  if (!kib) return std::nullopt;
  return *kib * 1024;
}

std::optional<std::uint64_t> read_rss_bytes(const std::filesystem::path& root, int pid) {
  const auto text = read_file_at(pid_file(root, pid, "status").c_str());
  if (!text) return std::nullopt;
  return parse_rss_bytes(*text);
}

std::optional<std::uint64_t> parse_total_cpu_ticks(std::string_view stat) {
  // The cut drops the per-CPU lines below and the newline, which would otherwise stick to the last
  // number.
  const auto fields = fields_of(stat.substr(0, stat.find('\n')));
  if (fields.size() < 5 || fields[0] != "cpu") return std::nullopt;
  // user nice system idle iowait irq softirq steal; the guest fields are already inside user and nice.
  std::uint64_t total = 0;
  // Stops after the eighth counter, or earlier when the line has fewer; four are required. "cpu 10
  // 0 5 85" gives 100. Idle time is included, so the total grows with elapsed time and can serve
  // as the base for a share.
  for (std::size_t i = 1; i < fields.size() && i <= 8; ++i) {
    const auto ticks = parse_number<std::uint64_t>(fields[i]);
    if (!ticks) return std::nullopt;
    total += *ticks;
  }
  return total;
}

Result<std::uint64_t> read_total_cpu_ticks(const std::filesystem::path& root) {
  const auto path = root / "stat";
  const auto text = read_small_file(path);
  if (!text) return fail(read_error(path));
  auto total = parse_total_cpu_ticks(*text);
  if (!total) return fail(fmt::format("Unexpected contents of {}", path.string()));
  return *total;
}

// One malformed line fails the whole text instead of silently dropping an interface. A text with
// only the headings gives an empty list.
Result<std::vector<InterfaceCounters>> parse_net_dev(std::string_view text) {
  std::vector<InterfaceCounters> interfaces;
  std::size_t start = 0;
  int line_number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Two heading lines come first.
    if (++line_number <= 2 || line.empty()) continue;
    // Cut at the colon, not at blanks, because a wide counter can follow the colon directly.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return fail("Unexpected line in the network counters");
    const auto name = fields_of(line.substr(0, colon));
    const auto counters = fields_of(line.substr(colon + 1));
    if (name.size() != 1 || counters.size() < 9) return fail("Unexpected line in the network counters");
    // Eight receive columns come first, so the sent bytes are at index 8: "eth0: 1500 3 0 0 0 0 0
    // 0 900" gives 1500 received and 900 sent.
    const auto rx = parse_number<std::uint64_t>(counters[0]);
    const auto tx = parse_number<std::uint64_t>(counters[8]);
    if (!rx || !tx) return fail("Unexpected line in the network counters");
    interfaces.push_back({std::string(name[0]), *rx, *tx});
  }
  return interfaces;
}

Result<std::vector<InterfaceCounters>> read_net_dev(const std::filesystem::path& root) {
  const auto path = root / "net" / "dev";
  const auto text = read_small_file(path);
  if (!text) return fail(read_error(path));
  return parse_net_dev(*text);
}

}  // namespace vornel
