#pragma once
// The counters the benchmarks report the same way: the open and page times of a list window,
// and our time next to the raw SQL of the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace crv::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// Seconds from `t` until now.
inline double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// open_ms, the mean of the opens; step_ms and step_max_ms, the mean and worst of every step.
inline void reportSteps(benchmark::State& state, double openTotal, const std::vector<double>& steps, int iterations) {
  if (iterations == 0) return;
  state.counters["open_ms"] = openTotal / iterations;
  if (!steps.empty()) {
    double sum = 0;
    for (double s : steps) sum += s;
    state.counters["step_ms"] = sum / static_cast<double>(steps.size());
    state.counters["step_max_ms"] = *std::max_element(steps.begin(), steps.end());
  }
}

// ours_ms and raw_ms, the means of the totals in milliseconds, and ratio, ours over raw.
inline void reportRaw(benchmark::State& state, double oursTotal, double rawTotal, int iterations) {
  if (iterations == 0) return;
  state.counters["ours_ms"] = oursTotal / iterations;
  state.counters["raw_ms"] = rawTotal / iterations;
  state.counters["ratio"] = rawTotal > 0 ? oursTotal / rawTotal : 0;
}

// A side's times of one thing done many times, where a wait behind other work shows in the
// tail: PREFIX_median_ms, PREFIX_p99_ms and PREFIX_max_ms.
inline void reportTails(benchmark::State& state, const std::string& prefix, std::vector<double> times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  state.counters[prefix + "_median_ms"] = times[times.size() / 2];
  state.counters[prefix + "_p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  state.counters[prefix + "_max_ms"] = times.back();
}

// A round of a "ours next to raw SQL" benchmark: each side starts on a fresh company.
struct PairedRound {
  // Makes the fresh company called `name` ready for a side (not timed).
  std::function<void(const std::string& name)> setUp;
  // Our run (timed), and what it did checked (not timed): "" when right, else what is wrong.
  std::function<void()> ours;
  std::function<std::string()> check;
  // The raw SQL of the same work (timed), with what it reads first (not timed), if anything.
  std::function<void()> beforeRaw;
  std::function<void()> raw;
  // What the raw SQL did checked (not timed), if anything: "" when right, else what is wrong.
  std::function<std::string()> checkRaw = nullptr;
};

// The rounds of the benchmark: ours and raw each on a fresh company ("ours-N", "raw-N", N new
// across repetitions), taking turns at going first so neither always meets the warmer machine.
// The turn is kept across calls, for each case on its own: a benchmark of one iteration, run
// under --benchmark_repetitions, runs raw first every other repetition, whatever other cases
// of the program ran between. Reports ours_ms, raw_ms and ratio; the iteration time is ours.
// `kase` names the case among the program's (its database, its kind of work).
inline void pairedRounds(benchmark::State& state, const PairedRound& round, const std::string& kase) {
  static int rounds = 0;  // numbers the rounds' companies, across cases
  static std::map<std::string, int> turns;
  int& turn = turns[kase];
  double oursTotal = 0, rawTotal = 0;
  int n = 0;
  for (auto _ : state) {
    const bool oursFirst = turn++ % 2 == 0;
    const std::string number = std::to_string(rounds++);
    double mine = 0, theirs = 0;
    std::string wrong;
    const auto runOurs = [&] {
      round.setUp("ours-" + number);
      const Clock::time_point t0 = Clock::now();
      round.ours();
      mine = since(t0);
      wrong = round.check ? round.check() : std::string();
    };
    const auto runRaw = [&] {
      round.setUp("raw-" + number);
      if (round.beforeRaw) round.beforeRaw();
      const Clock::time_point t0 = Clock::now();
      round.raw();
      theirs = since(t0);
      if (round.checkRaw) wrong = round.checkRaw();
    };
    if (oursFirst) {
      runOurs();
      if (wrong.empty()) runRaw();
    } else {
      runRaw();
      if (wrong.empty()) runOurs();
    }
    if (!wrong.empty()) {
      state.SkipWithError(wrong.c_str());
      break;
    }
    oursTotal += mine;
    rawTotal += theirs;
    state.SetIterationTime(mine);
    ++n;
  }
  reportRaw(state, oursTotal * 1000, rawTotal * 1000, n);
}

}  // namespace crv::bench
