#pragma once
// The console table of Google Benchmark, keeping each benchmark's time for the ratios printed after it.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps each benchmark's median wall time (the mean of its runs when there are no repetitions).
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      Times& t = times_[run.run_name.function_name];
      if (run.run_type == Run::RT_Iteration) {
        t.total += run.GetAdjustedRealTime();
        ++t.count;
      } else if (run.aggregate_name == "median") {
        t.median = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double median(const std::string& name) const {
    const auto it = times_.find(name);
    if (it == times_.end()) return 0;
    if (it->second.median > 0) return it->second.median;
    return it->second.count == 0 ? 0 : it->second.total / it->second.count;
  }

 private:
  struct Times {
    double total = 0;
    int count = 0;
    double median = 0;
  };
  std::map<std::string, Times> times_;
};
