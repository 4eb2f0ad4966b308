#pragma once
// The frame of a posting benchmark's program: each case runs on SQLite, and on PostgreSQL as
// well when CRV_BENCH_PG_URL names a database on a server (each round's company is a database
// of its own made there and dropped after); the SQLite companies are made in a scratch folder
// that is removed when the program ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/raw_sql.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::bench {

// An engine a case runs on: its part of the case's name, and its URL ("" for SQLite).
struct RunsOn {
  std::string name;
  std::string url;
};

inline std::vector<RunsOn> engines() {
  std::vector<RunsOn> out{{"sqlite", ""}};
  if (const char* pg = std::getenv("CRV_BENCH_PG_URL")) out.push_back({"postgres", pg});
  return out;
}

// Opens a case's tables on a round's fresh company (crvbench::useCompany), where they and
// their numbering start empty.
inline void openEmptied(const std::vector<db::File>& tables) {
  for (const db::File& f : tables)
    if (!db::isOpen(f) && !db::OPEN(f)) crvbench::die("open");
}

// Registers a case timed by hand in milliseconds, `iterations` rounds a repetition.
template <class... Args>
void registerCase(const std::string& name, int iterations, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
}

// Runs the program's benchmarks as user ABC with `folder` set to a new scratch folder under
// /tmp (named after `scratch`), after `registerCases` has registered them; 1 when the folder
// cannot be made.
inline int runPostingBenchmarks(int argc, char** argv, const std::string& scratch, std::string& folder,
                                const std::function<void()>& registerCases) {
  std::string tmpl = "/tmp/crv-" + scratch + "-bench-XXXXXX";
  if (!mkdtemp(tmpl.data())) return 1;
  folder = tmpl;
  USERID = "ABC";
  registerCases();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  crvbench::dropLastRoundDatabase();
  db::closeConnection();
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace crv::bench
