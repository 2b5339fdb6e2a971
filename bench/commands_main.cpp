// The in-process benchmarks: editing commands, pack files and searches, one
// table row each (see tools/bench.sh for the whole table).
#include "commands_bench.h"
#include "table_reporter.h"

int main(int argc, char** argv) {
  brixo::bench::RegisterCommandBenchmarks();
  brixo::bench::RegisterFileBenchmarks();
  brixo::bench::RegisterHistoryBenchmarks();
  brixo::bench::RegisterPresentBenchmarks();
  return brixo::bench::RunAsTable(argc, argv);
}
