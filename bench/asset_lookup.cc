// Serving every row of the embedded web client through asset_lookup, against the raw one-shot
// brotli decoder writing the same streams into buffers sized in advance.
// Measure in a Release build (-DCMAKE_BUILD_TYPE=Release) with a web build in VORNEL_WEB_DIST:
//   asset_lookup_bench                                  full run
//   asset_lookup_bench --benchmark_repetitions=5        steadier figures
//   asset_lookup_bench --benchmark_min_time=0.01        smoke run
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <fmt/core.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "embedded_web_assets.h"

namespace {

using vornel::AssetRow;
using vornel::AssetStore;

struct Corpus {
  AssetStore store;
  std::vector<std::string_view> paths;
  std::vector<std::string> outputs;  // one buffer per row, sized to its file
  std::int64_t bytes = 0;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus built{vornel::embedded_web_assets(), {}, {}, 0};
    built.paths = vornel::asset_paths(built.store);
    for (std::string_view path : built.paths) {
      const std::size_t size = vornel::asset_lookup(built.store, path).value_or("").size();
      built.outputs.emplace_back(size, '\0');
      built.bytes += static_cast<std::int64_t>(size);
    }
    return built;
  }();
  return c;
}

void BM_AssetLookup(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (std::string_view path : c.paths) {
      auto bytes = vornel::asset_lookup(c.store, path);
      benchmark::DoNotOptimize(bytes);
    }
  }
  state.SetBytesProcessed(state.iterations() * c.bytes);
  state.counters["rows"] = static_cast<double>(c.paths.size());
}

void BM_BrotliDecompressBaseline(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<std::string> outputs = c.outputs;
  const auto& table = *c.store.table;
  for (auto _ : state) {
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      const auto in = vornel::compressed_bytes(table, table.rows[i]);
      std::size_t size = outputs[i].size();
      const auto result = BrotliDecoderDecompress(in.size(), in.data(), &size,
                                                  reinterpret_cast<std::uint8_t*>(outputs[i].data()));
      benchmark::DoNotOptimize(result);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * c.bytes);
  state.counters["rows"] = static_cast<double>(table.rows.size());
}

BENCHMARK(BM_AssetLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrotliDecompressBaseline)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean time per iteration so the ratio can be printed after the table;
// with repetitions it takes the "mean" aggregate, which is all it sees when only aggregates are shown.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      Times& times = times_[run.run_name.function_name];
      if (run.run_type == Run::RT_Iteration) {
        times.total += run.GetAdjustedRealTime();
        ++times.count;
      } else if (run.aggregate_name == "mean") {
        times.aggregate_mean = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double mean(const std::string& name) const {
    const auto it = times_.find(name);
    if (it == times_.end()) return 0.0;
    const Times& t = it->second;
    if (t.aggregate_mean > 0) return t.aggregate_mean;
    return t.count == 0 ? 0.0 : t.total / t.count;
  }

 private:
  struct Times {
    double total = 0;
    int count = 0;
    double aggregate_mean = 0;
  };
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double lookup = reporter.mean("BM_AssetLookup");
  const double baseline = reporter.mean("BM_BrotliDecompressBaseline");
  if (lookup > 0 && baseline > 0) {
    fmt::print("asset_lookup / BrotliDecoderDecompress: {:.3f} ({} rows, {} bytes decompressed)\n",
               lookup / baseline, corpus().paths.size(), corpus().bytes);
  }
  benchmark::Shutdown();
  return 0;
}
