#pragma once
// The counters the benchmarks report the same way: the open and page times of a list window,
// and our time next to the raw SQL of the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

}  // namespace crv::bench
