// The activity commands: the work of the first running-games scan (table parse included), of later
// scans and of one resource sample, and what the main thread spends dispatching them to the pool;
// the scans against a bare walk of /proc that reads each process's name, the rest against parsing
// the same table text with the JSON library alone. Before measuring it starts idle processes until
// about 300 are listed, the size of a busy desktop session.
// Measure in a Release build (-DCMAKE_BUILD_TYPE=Release):
//   activity_bench --benchmark_repetitions=15 --benchmark_report_aggregates_only=true   medians
//   activity_bench --benchmark_min_time=0.01                                            smoke run
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <map>
#include <string>
#include <vector>

#include "activity/game_table.h"
#include "activity/proc_fs.h"
#include "activity/process_scanner.h"
#include "activity/resource_monitor.h"
#include "context/app_context.h"
#include "fixture_assets.h"
#include "main/dispatcher.h"
#include "main/shell.h"
#include "median_reporter.h"
#include "platform/fake/fake_platform.h"

namespace {

constexpr std::size_t kProcesses = 300;

// The reply as the command sends it, so serialisation is part of the figure.
vornel::Json scan(vornel::LazyGameTable& table) {
  vornel::Json list = vornel::Json::array();
  for (const auto& game : vornel::get_running_games("/proc", table)) list.push_back(vornel::to_json(game));
  return list;
}

void BM_FirstRunningGames(benchmark::State& state) {
  for (auto _ : state) {
    vornel::LazyGameTable table(vornel::embedded_game_table_text());
    benchmark::DoNotOptimize(scan(table));
  }
  state.counters["processes"] = static_cast<double>(vornel::list_pids("/proc").size());
}

void BM_LaterRunningGames(benchmark::State& state) {
  vornel::LazyGameTable table(vornel::embedded_game_table_text());
  table.get();
  for (auto _ : state) benchmark::DoNotOptimize(scan(table));
  state.counters["processes"] = static_cast<double>(vornel::list_pids("/proc").size());
}

void BM_ResourceSample(benchmark::State& state) {
  vornel::ResourceMonitor monitor(vornel::system_monitor_source());
  (void)monitor.sample();
  for (auto _ : state) {
    auto stats = monitor.sample();
    if (!stats) state.SkipWithError(stats.error().c_str());
    benchmark::DoNotOptimize(vornel::to_json(*stats));
  }
}

// The least a scan must do: list /proc and read each process's name, into stack buffers.
void BM_BareCommWalk(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t bytes = 0;
    DIR* dir = ::opendir("/proc");
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
      char path[300];
      std::snprintf(path, sizeof path, "/proc/%s/comm", entry->d_name);
      const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      char name[64];
      const ssize_t n = ::read(fd, name, sizeof name);
      ::close(fd);
      if (n > 0) bytes += static_cast<std::size_t>(n);
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_TableParseOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vornel::parse_game_table(vornel::embedded_game_table_text()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(vornel::embedded_game_table_text().size()));
}

void BM_JsonParseBaseline(benchmark::State& state) {
  const std::string_view text = vornel::embedded_game_table_text();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text.begin(), text.end()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// What the main thread spends when a page calls the command: the dispatcher hands it to the pool
// and returns; the reply comes back later through the main loop (waited for outside the timing).
struct Dispatch {
  vornel::FakePlatform fake;
  vornel::AppContext context = vornel::build_app_context(vornel::fixture_assets()).value();
  asio::thread_pool runtime{2};
  vornel::Shell shell{fake.platform(), context, runtime};
};

void dispatch_on_main(benchmark::State& state, std::string_view command) {
  Dispatch d;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool taken = vornel::dispatch_command(d.shell, command, vornel::Json::object(),
                                                [](vornel::Result<vornel::Json> r) { benchmark::DoNotOptimize(r); });
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!taken || d.fake.run_posted(1, std::chrono::seconds(10)) != 1) state.SkipWithError("no answer");
  }
  d.runtime.join();
}

void BM_MainThreadRunningGames(benchmark::State& state) { dispatch_on_main(state, "get_running_games"); }
void BM_MainThreadResourceSample(benchmark::State& state) { dispatch_on_main(state, "get_resource_stats"); }

BENCHMARK(BM_MainThreadRunningGames)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_MainThreadResourceSample)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_FirstRunningGames)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LaterRunningGames)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ResourceSample)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareCommWalk)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TableParseOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_JsonParseBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The idle processes are the children of one holder, so the bench's own children (which a
// resource sample reads) stay as few as the shell's.
pid_t fill_process_list() {
  const std::size_t listed = vornel::list_pids("/proc").size();
  if (listed >= kProcesses) return -1;
  const std::size_t wanted = kProcesses - listed - 1;
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (std::size_t i = 0; i < wanted; ++i) {
      if (::fork() == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::pause();
        std::_Exit(0);
      }
    }
    ::pause();
    std::_Exit(0);
  }
  while (holder > 0 && vornel::list_pids("/proc").size() < kProcesses) ::usleep(1000);
  return holder;
}

void end_processes(pid_t holder) {
  if (holder <= 0) return;
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const pid_t holder = fill_process_list();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  end_processes(holder);

  const double baseline = reporter.median("BM_JsonParseBaseline");
  fmt::print("table text: {} bytes; times in microseconds (medians), a frame is about 4000\n",
             vornel::embedded_game_table_text().size());
  const double walk = reporter.median("BM_BareCommWalk");
  for (const char* name : {"BM_FirstRunningGames", "BM_LaterRunningGames"}) {
    const double t = reporter.median(name);
    if (t > 0 && walk > 0) fmt::print("{}: {:.2f} x a bare walk of /proc reading each comm ({:.1f} us)\n", name, t / walk, walk);
  }
  for (const char* name : {"BM_FirstRunningGames", "BM_LaterRunningGames", "BM_ResourceSample", "BM_TableParseOnly",
                           "BM_MainThreadRunningGames", "BM_MainThreadResourceSample"}) {
    const double t = reporter.median(name);
    if (t > 0 && baseline > 0) {
      fmt::print("{}: {:.1f} us, {:.2f} x nlohmann::json::parse ({:.1f} us)\n", name, t, t / baseline, baseline);
    }
  }
  benchmark::Shutdown();
  return 0;
}
