// The check every fuzz target's invariants go through.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace brixo::fuzz {

// Aborts with a report when `condition` does not hold, so that libFuzzer
// keeps the input that broke it.
inline void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "brixo fuzz: invariant broken: %s\n", what);
  std::abort();
}

}  // namespace brixo::fuzz
