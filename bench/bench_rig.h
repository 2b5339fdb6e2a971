// An editor started the way start-up starts it, on a scripted host whose
// script a benchmark replaces between iterations, and the timing helpers the
// in-process benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_host.h"
#include "platform/kit.h"
#include "state/editor.h"

namespace brixo::bench {

using Clock = std::chrono::steady_clock;

// Hands every poll to a headless host running the script of the last Feed
// (none at first: every poll then reports nothing). Notes the time of the
// first poll after Arm, the moment a dialog starts waiting for its answer.
class FeedHost : public platform::Host {
 public:
  FeedHost();

  // The polls from now on take these events (headless script syntax).
  void Feed(std::string_view script);
  // The next poll notes its time in first_poll().
  void Arm() { first_poll_.reset(); }
  std::optional<Clock::time_point> first_poll() const { return first_poll_; }

  platform::MouseState PollMouse(const platform::Display& display,
                                 const platform::MouseState& current) override;
  std::string PollKey(const platform::Display& display) override;
  void WaitRefreshes(const platform::Display&, int, int) override {}
  void SetPointerVisible(bool) override {}
  void AllowEndOfInput() override {}

 private:
  void NotePoll();

  std::unique_ptr<platform::HeadlessHost> script_;
  std::optional<Clock::time_point> first_poll_;
};

// A 640 x 480 editor after start-up's drawing steps: frame store allocated
// and emptied, palette read, screen tables built, panel and colour column
// drawn. The console goes nowhere.
class BenchRig {
 public:
  BenchRig();
  ~BenchRig();
  BenchRig(const BenchRig&) = delete;
  BenchRig& operator=(const BenchRig&) = delete;

  Editor& ed() { return *ed_; }
  FeedHost& host() { return host_; }

  // Gives every cell of WorkGrid a random colour 1..253 and draws the grid
  // and the preview from it; the slot is not stored.
  void RandomFrame();
  // Stores a random frame in every slot, then shows slot 1 as Frame would.
  void RandomSlots();

 private:
  std::FILE* console_;
  FeedHost host_;
  std::unique_ptr<platform::Kit> kit_;
  std::unique_ptr<Editor> ed_;
  std::mt19937 random_{20240601};
};

// The screen point in the middle of rectangle r.
int MidX(const Rect& r);
int MidY(const Rect& r);

// A temporary directory made the current one while it lives.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // Creates an empty file (or one of `bytes`) in the directory.
  void Write(const std::string& name, std::string_view bytes = {}) const;

 private:
  std::string path_;
  std::string old_;
};

// Per-iteration times of one benchmark, reported as counters the table
// reporter reads: median_ms, max_ms and budget_ms.
class Samples {
 public:
  // Times one iteration (manual time) and keeps it.
  template <typename F>
  void Time(benchmark::State& state, F&& body) {
    const Clock::time_point start = Clock::now();
    body();
    Add(state, Clock::now() - start);
  }
  // Keeps `took` as the iteration's time.
  void Add(benchmark::State& state, Clock::duration took);
  // Keeps a time that is not the iteration's (a share of it).
  void Keep(Clock::duration took);
  // Sets the counters; call once after the loop.
  void Report(benchmark::State& state, double budget_ms) const;
  double MedianMs() const;

 private:
  std::vector<double> ms_;
};

}  // namespace brixo::bench
