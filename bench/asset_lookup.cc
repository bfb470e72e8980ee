// Serving every row of the embedded web client through asset_lookup, against the raw one-shot
// brotli decoder writing the same streams into buffers sized in advance.
// Measure in a Release build (-DCMAKE_BUILD_TYPE=Release) with a web build in VORNEL_WEB_DIST:
//   asset_lookup_bench                                  full run
//   asset_lookup_bench --benchmark_repetitions=5        steadier figures (medians)
//   asset_lookup_bench --benchmark_min_time=0.01        smoke run
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <fmt/core.h>

#include <cstdint>
#include <string>
#include <vector>

#include "embedded_web_assets.h"
#include "median_reporter.h"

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double lookup = reporter.median("BM_AssetLookup");
  const double baseline = reporter.median("BM_BrotliDecompressBaseline");
  if (lookup > 0 && baseline > 0) {
    fmt::print("asset_lookup / BrotliDecoderDecompress: {:.3f} ({} rows, {} bytes decompressed)\n",
               lookup / baseline, corpus().paths.size(), corpus().bytes);
  }
  benchmark::Shutdown();
  return 0;
}
