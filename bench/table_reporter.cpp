/*
 * Turns the results of Google Benchmark runs into table rows. RunAsTable hands the library a
 * TableReporter, whose ReportRuns is called back with finished runs and prints them through
 * PrintRow. The figures come from the counters a case sets, not from the library's own timings,
 * and an absent duration or budget counter reads as -1, which no duration can be.
 */
#include "table_reporter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "table.h"

namespace brixo::bench {

namespace {

// Google Benchmark names a manually timed case "<name>/manual_time", and
// one of a fixed number of iterations "<name>/iterations:<n>/..."; the table
// shows the name alone.
std::string FigureName(const benchmark::BenchmarkReporter::Run& run) {
  std::string name = run.benchmark_name();
  for (const std::string suffix : {"/manual_time", "/real_time"}) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      name.resize(name.size() - suffix.size());
    }
  }
  // The time suffix has to be gone by now, as the iteration part is cut only when it ends the
  // name: "stroke/iterations:1/manual_time" becomes "stroke/iterations:1", then "stroke".
  const std::size_t iterations = name.rfind("/iterations:");
  if (iterations != std::string::npos && iterations > 0 &&
      name.find('/', iterations + 1) == std::string::npos) {
    name.resize(iterations);
  }
  return name;
}

double CounterOr(const benchmark::BenchmarkReporter::Run& run, const char* name, double fallback) {
  const auto found = run.counters.find(name);
  return found == run.counters.end() ? fallback : found->second.value;
}

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions the library can also pass aggregates such as the mean, which would add
      // rows that are not runs.
      if (run.run_type != Run::RT_Iteration) continue;
      Row row;
      row.figure = FigureName(run);
      if (run.error_occurred) {
        row.measured = "-";
        row.budget = "-";
        row.verdict = "FAILED: " + run.error_message;
        PrintRow(row);
        continue;
      }
      const double budget = CounterOr(run, "budget_ms", -1);
      const double median = CounterOr(run, "median_ms", -1);
      const double worst = CounterOr(run, "max_ms", -1);
      row.measured = median >= 0 ? FormatMs(median) : "-";
      if (worst >= 0) row.measured += " (worst " + FormatMs(worst) + ")";
      if (!run.report_label.empty()) row.measured += "; " + run.report_label;
      row.budget = budget > 0 ? "< " + FormatMs(budget) : "-";
      // A case that sets judge_worst is judged by its worst sample.
      const double judged = CounterOr(run, "judge_worst", 0) != 0 ? worst : median;
      // Reaching the limit already counts as over: 0.3 against a budget of 0.3 gives OVER. Without
      // a positive budget, or without the counter to be judged, the row is info.
      row.verdict = budget > 0 && judged >= 0 ? Verdict(judged < budget) : "info";
      PrintRow(row);
    }
  }
};

}  // namespace

int RunAsTable(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace brixo::bench
