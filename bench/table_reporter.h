// Runs the registered Google Benchmark cases and prints each as a table row
// (see table.h) instead of Google Benchmark's own listing.
#pragma once

namespace brixo::bench {

// Passes the command line to Google Benchmark (--benchmark_filter and the
// like), runs the cases and prints one row per case. A case reports through
// the counters median_ms, max_ms and budget_ms (see Samples) and its label,
// which is appended to the measured figure; the verdict compares the median
// with the budget, or the worst sample when the counter judge_worst is set. Returns the exit
// status.
int RunAsTable(int argc, char** argv);

}  // namespace brixo::bench
