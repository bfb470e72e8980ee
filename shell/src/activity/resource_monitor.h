#pragma once
// The client's own CPU share and memory (itself and its direct children) and the machine's network
// rates, as differences between two refreshes of the kernel's counters.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "activity/proc_fs.h"
#include "base/json.h"
#include "base/result.h"

namespace vornel {

struct ResourceStats {
  float cpu_percent = 0;  // of the whole machine: 100 = every logical CPU busy
  std::uint64_t app_memory_mb = 0;
  double net_rx_kbps = 0;
  double net_tx_kbps = 0;
};

Json to_json(const ResourceStats& stats);

using Clock = std::chrono::steady_clock;

// Where a sample reads from.
struct MonitorSource {
  std::filesystem::path proc_root;
  int self_pid = 0;
  unsigned logical_cpus = 0;  // as reported; 0 and 1 both count as one
  std::function<Clock::time_point()> now;
};

MonitorSource system_monitor_source();

// One refresh: the ticks and parent of the processes read (the client and its children, or every
// process where the kernel lists no children), and the machine's total ticks.
struct ProcessTable {
  std::uint64_t total_ticks = 0;
  std::unordered_map<int, ProcStat> processes;
};

// One process of the table as the sums need it.
struct ProcessUsage {
  int pid = 0;
  int ppid = 0;
  float cpu_percent = 0;  // of one CPU, since the previous refresh
  std::uint64_t rss_bytes = 0;
};

struct OwnUsage {
  float cpu_percent = 0;  // of one CPU, summed
  std::uint64_t rss_bytes = 0;
};

// The process itself (when listed) and the processes whose parent it is; grandchildren do not count.
OwnUsage own_usage(int self_pid, const std::vector<ProcessUsage>& table);

// Received or sent bytes since the previous counters, per listed interface, floored at zero.
std::uint64_t bytes_since(const std::vector<InterfaceCounters>& previous, const std::vector<InterfaceCounters>& now,
                          bool received);

// Seconds since the previous sample: 1.0 without one, never below 0.001.
double elapsed_seconds(std::optional<Clock::time_point> last, Clock::time_point now);

class ResourceMonitor {
 public:
  explicit ResourceMonitor(MonitorSource source) : source_(std::move(source)) {}

  // A failed sample leaves the previous counters in place, so the next one simply tries again.
  Result<ResourceStats> sample();

 private:
  struct State {
    std::uint64_t total_ticks = 0;
    std::unordered_map<int, std::uint64_t> process_ticks;
    std::vector<InterfaceCounters> interfaces;  // the ones found at the first sample, nothing added later
    std::optional<Clock::time_point> last_sample;
    unsigned cpu_count = 1;
  };

  Result<State> build_state() const;
  std::vector<ProcessUsage> own_processes(const ProcessTable& table, const State& state) const;
  Result<ResourceStats> sample_locked(State& state) const;

  std::mutex mutex_;
  MonitorSource source_;
  std::optional<State> state_;
};

// The one sampler of the process, on the real /proc.
ResourceMonitor& process_monitor();

}  // namespace vornel
