/*
 * Turns the kernel's running totals into rates by comparing each reading with the one before. A
 * sample reads the total ticks, the process ticks and the interface counters, works out the
 * differences against the stored state, and then makes the new reading the base for the next call.
 * That state is built on the first call, and one mutex covers the whole sample. The arithmetic
 * sits in free functions on plain values, apart from the file reads.
 */
#include "activity/resource_monitor.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <exception>

#include <fmt/core.h>

namespace vornel {

namespace {

// The process and its children when the kernel lists them, else every process (the sums pick
// the ones that count). A process that ends between the listing and its read is left out.
Result<ProcessTable> read_process_table(const std::filesystem::path& root, int self_pid) {
  // No share can be computed without the total, so this failure ends the read, unlike that of a
  // single process.
  auto total = read_total_cpu_ticks(root);
  if (!total) return fail(total.error());
  ProcessTable table{*total, {}};
  std::vector<int> pids;
  if (auto children = list_children(root, self_pid)) {
    pids = std::move(*children);
    // The children files do not name the process itself, so it is added here.
    pids.push_back(self_pid);
  } else {
    pids = list_pids(root);
  }
  for (int pid : pids) {
    if (auto stat = read_proc_stat(root, pid)) table.processes.emplace(pid, *stat);
  }
  return table;
}

std::unordered_map<int, std::uint64_t> ticks_of(const ProcessTable& table) {
  std::unordered_map<int, std::uint64_t> ticks;
  for (const auto& [pid, stat] : table.processes) ticks.emplace(pid, stat.cpu_ticks);
  return ticks;
}

// Share of one CPU: the process's ticks against the ticks of one CPU over the same interval.
float cpu_share(std::uint64_t previous, std::uint64_t now, std::uint64_t total_delta, unsigned cpu_count) {
  // Avoids a division by zero, and an unsigned wrap when a reused pid starts from a lower count.
  // With 100 ticks before, 150 now, a total delta of 800 and 8 CPUs, the share is 100 * 50 * 8 /
  // 800 = 50.
  if (total_delta == 0 || now <= previous) return 0;
  return static_cast<float>(100.0 * static_cast<double>(now - previous) * cpu_count / static_cast<double>(total_delta));
}

// Only the interfaces listed at the start are followed; one that is gone keeps its last counters.
void keep_counters(std::vector<InterfaceCounters>& listed, const std::vector<InterfaceCounters>& now) {
  for (InterfaceCounters& kept : listed) {
    const auto after = std::find_if(now.begin(), now.end(), [&](const auto& i) { return i.name == kept.name; });
    if (after != now.end()) kept = *after;
  }
}

// The JSON library keeps floating point numbers as doubles; going through the float's shortest
// decimal form sends 0.1 rather than the double nearest to 0.1f (0.10000000149011612).
double shortest_double(float value) {
  const std::string text = fmt::format("{}", value);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

}  // namespace

Json to_json(const ResourceStats& stats) {
  return Json{{"cpu_percent", shortest_double(stats.cpu_percent)},
              {"app_memory_mb", stats.app_memory_mb},
              {"net_rx_kbps", stats.net_rx_kbps},
              {"net_tx_kbps", stats.net_tx_kbps}};
}

MonitorSource system_monitor_source() {
  // sysconf gives -1 when it cannot tell; that is passed on as 0, which `build_state` raises to 1.
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  return {"/proc", static_cast<int>(::getpid()), cpus > 0 ? static_cast<unsigned>(cpus) : 0u,
          [] { return Clock::now(); }};
}

OwnUsage own_usage(int self_pid, const std::vector<ProcessUsage>& table) {
  OwnUsage usage;
  for (const ProcessUsage& p : table) {
    if (p.pid != self_pid && p.ppid != self_pid) continue;
    usage.cpu_percent += p.cpu_percent;
    usage.rss_bytes += p.rss_bytes;
  }
  return usage;
}

std::uint64_t bytes_since(const std::vector<InterfaceCounters>& previous, const std::vector<InterfaceCounters>& now,
                          bool received) {
  std::uint64_t sum = 0;
  for (const InterfaceCounters& before : previous) {
    const auto after = std::find_if(now.begin(), now.end(), [&](const auto& i) { return i.name == before.name; });
    // A missing interface adds nothing, nor does one whose counter fell, as after a reset. With
    // 1000 then 4000 on one interface and 500 then 200 on another, the sum is 3000.
    if (after == now.end()) continue;
    const std::uint64_t b = received ? before.rx_bytes : before.tx_bytes;
    const std::uint64_t a = received ? after->rx_bytes : after->tx_bytes;
    if (a > b) sum += a - b;
  }
  return sum;
}

double elapsed_seconds(std::optional<Clock::time_point> last, Clock::time_point now) {
  if (!last) return 1.0;
  const auto gap = std::max(Clock::duration::zero(), now - *last);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(gap);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(gap - whole);
  // A gap of 2.5 s becomes 2 + 500000000 / 1e9. The lower bound keeps the divisions in
  // `sample_locked` finite when two samples fall on the same instant.
  return std::max(0.001, static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9);
}

Result<ResourceMonitor::State> ResourceMonitor::build_state() const {
  auto table = read_process_table(source_.proc_root, source_.self_pid);
  if (!table) return fail(table.error());
  auto interfaces = read_net_dev(source_.proc_root);
  if (!interfaces) return fail(interfaces.error());
  // `last_sample` starts empty, so `elapsed_seconds` gives the first sample 1.0. The CPU count is
  // at least 1 because `sample_locked` divides by it.
  return State{table->total_ticks, ticks_of(*table), std::move(*interfaces), std::nullopt,
               std::max(1u, source_.logical_cpus)};
}

std::vector<ProcessUsage> ResourceMonitor::own_processes(const ProcessTable& table, const State& state) const {
  // Floored at zero because the unsigned subtraction would wrap; `cpu_share` then gives 0 for each
  // process.
  const std::uint64_t total_delta = table.total_ticks > state.total_ticks ? table.total_ticks - state.total_ticks : 0;
  std::vector<ProcessUsage> usage;
  for (const auto& [pid, stat] : table.processes) {
    // Memory is read only for the processes that count.
    if (pid != source_.self_pid && stat.ppid != source_.self_pid) continue;
    // A process that started since the last sample has no earlier ticks: its share is 0 this time,
    // while its memory counts at once.
    const auto before = state.process_ticks.find(pid);
    const float share =
        before == state.process_ticks.end() ? 0 : cpu_share(before->second, stat.cpu_ticks, total_delta, state.cpu_count);
    // A process that ended after its stat was read has no status file left and adds no memory.
    usage.push_back({pid, stat.ppid, share, read_rss_bytes(source_.proc_root, pid).value_or(0)});
  }
  return usage;
}

Result<ResourceStats> ResourceMonitor::sample_locked(State& state) const {
  auto table = read_process_table(source_.proc_root, source_.self_pid);
  if (!table) return fail(table.error());
  auto counters = read_net_dev(source_.proc_root);
  if (!counters) return fail(counters.error());

  const auto now = source_.now();
  const double elapsed = elapsed_seconds(state.last_sample, now);
  // These sums compare with the old state, so they must come before the updates below; after them
  // the new counters would be compared with themselves and give zero.
  const OwnUsage own = own_usage(source_.self_pid, own_processes(*table, state));
  const double received = static_cast<double>(bytes_since(state.interfaces, *counters, true));
  const double sent = static_cast<double>(bytes_since(state.interfaces, *counters, false));

  keep_counters(state.interfaces, *counters);
  state.total_ticks = table->total_ticks;
  // Replaced rather than merged, so pids that have ended drop out.
  state.process_ticks = ticks_of(*table);
  state.last_sample = now;

  // The shares are of one CPU, so a sum of 50 on 8 CPUs becomes 6.25. The shift gives whole units
  // of 1048576 bytes, rounded down, and 4096 bytes over 2 seconds give a rate of 2.0.
  return ResourceStats{own.cpu_percent / static_cast<float>(state.cpu_count), own.rss_bytes >> 20,
                       received / elapsed / 1024.0, sent / elapsed / 1024.0};
}

Result<ResourceStats> ResourceMonitor::sample() {
  std::lock_guard lock(mutex_);
  try {
    if (!state_) {
      auto fresh = build_state();
      if (!fresh) return fail(fresh.error());
      // Stored before the sampling below, so if that fails, the next call still has this base and
      // does not build another.
      state_ = std::move(*fresh);
    }
    // Work on a copy: a sample that fails half-way must not leave half-updated counters behind.
    State next = *state_;
    auto stats = sample_locked(next);
    if (stats) state_ = std::move(next);
    return stats;
  } catch (const std::exception& e) {
    // Exceptions, such as a failed allocation, reach the caller as an ordinary error result.
    return fail(e.what());
  }
}

ResourceMonitor& process_monitor() {
  // The static is initialised once even when several threads call. All callers share its state, so
  // a sample measures from the last successful one, whoever asked for it.
  static ResourceMonitor monitor(system_monitor_source());
  return monitor;
}

}  // namespace vornel
