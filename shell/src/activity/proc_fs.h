#pragma once
// Reads the kernel's process and counter files under a /proc root (a folder of the same shape in tests).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vornel {

// The kernel keeps at most this many bytes of a process name.
constexpr std::size_t kCommBytes = 15;

std::optional<std::string> read_small_file(const std::filesystem::path& path);

// Every numeric entry of the root, in directory order.
std::vector<int> list_pids(const std::filesystem::path& root);

// The processes whose parent is this one, from its threads' children files; nothing when the
// kernel keeps no such files or the process is gone.
std::optional<std::vector<int>> list_children(const std::filesystem::path& root, int pid);

// The name as the kernel gives it (raw bytes). A name cut at 15 bytes is taken whole from the
// executable named first on the command line, when that name begins with it.
std::optional<std::string> process_name(const std::filesystem::path& root, int pid);

// The executable's file name from a command line (arguments separated by NUL); `\` counts as a
// separator too, for programs started through a Windows compatibility layer.
std::string executable_file_name(std::string_view cmdline);

struct ProcStat {
  int ppid = 0;
  std::uint64_t cpu_ticks = 0;  // user + system time, in clock ticks
};

std::optional<ProcStat> parse_proc_stat(std::string_view text);
std::optional<ProcStat> read_proc_stat(const std::filesystem::path& root, int pid);

// Resident memory from the status file's VmRSS line.
std::optional<std::uint64_t> parse_rss_bytes(std::string_view status);
std::optional<std::uint64_t> read_rss_bytes(const std::filesystem::path& root, int pid);

// Ticks spent by all CPUs together, from the first line of the stat file.
std::optional<std::uint64_t> parse_total_cpu_ticks(std::string_view stat);
Result<std::uint64_t> read_total_cpu_ticks(const std::filesystem::path& root);

struct InterfaceCounters {
  std::string name;
  std::uint64_t rx_bytes = 0;
  std::uint64_t tx_bytes = 0;
};

Result<std::vector<InterfaceCounters>> parse_net_dev(std::string_view text);
Result<std::vector<InterfaceCounters>> read_net_dev(const std::filesystem::path& root);

}  // namespace vornel
