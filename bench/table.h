// One row of the benchmark table, as every benchmark program prints it: four
// tab-separated fields on a line (figure, measured, budget, verdict), which
// tools/bench.sh gathers from all programs and lines up into one table.
#pragma once

#include <cstdio>
#include <string>

namespace brixo::bench {

struct Row {
  std::string figure;    // what was measured
  std::string measured;  // the figure with its unit, and any remark
  std::string budget;    // the limit, "-" for a figure without one
  std::string verdict;   // "within", "OVER", "info", or why it was not measured
};

inline void PrintRow(const Row& row) {
  std::printf("%s\t%s\t%s\t%s\n", row.figure.c_str(), row.measured.c_str(), row.budget.c_str(),
              row.verdict.c_str());
  std::fflush(stdout);
}

// A duration in milliseconds with its unit: nanoseconds below a
// microsecond, microseconds below 0.1 ms.
inline std::string FormatMs(double ms) {
  char text[32];
  if (ms < 0.001) {
    std::snprintf(text, sizeof text, "%.0f ns", ms * 1'000'000.0);
  } else if (ms < 0.1) {
    std::snprintf(text, sizeof text, "%.1f us", ms * 1000.0);
  } else if (ms < 10.0) {
    std::snprintf(text, sizeof text, "%.3f ms", ms);
  } else {
    std::snprintf(text, sizeof text, "%.1f ms", ms);
  }
  return text;
}

inline std::string Verdict(bool within) { return within ? "within" : "OVER"; }

}  // namespace brixo::bench
