// The receivables analysis reports over a company with years of history, next to a raw SQL
// query that computes the same totals on the same database.
//
//   aging_bench [--benchmark_filter=...]
//   aging_bench --profile=aging|asof|history [--profile-side=ours|raw|none] [--profile-pg]
//                        one side of one report once, at CRV_BENCH_INVOICES, for
//                        valgrind --tool=callgrind --collect-atstart=yes: the side's
//                        instructions, every thread's, are dumped apart from the set-up
//                        (callgrind.out.<pid>.1, named "<report>-<side>")
//   CRV_BENCH_INVOICES   posted invoices of the large company (default 1000000: 100000
//                        customers with 10 invoices of 3 lines each and 8 receipts each)
//   CRV_BENCH_DIR        a folder to keep the SQLite companies in between runs
//   CRV_BENCH_PG_URL     a PostgreSQL database to run the large company on as well (its AR
//                        tables are emptied and filled)
//   CRV_BENCH_CUSTOMERS_PER_PART  the customers of each part the walks are split into (the
//                        reports' own choice when unset)
//   CRV_BENCH_DEFAULT_ALLOCATOR=1  the allocator's defaults, not a session's settings
//                        (bench::allocateAsASession)
//   CRV_BENCH_SQLITE_HEAP=1  SQLite counts its own allocations (sqlite_mb*): a lock round
//                        each, so the times of such a run are not the figures
//
// Besides the large company every report runs on companies of 1000, 10000, 20000 and 50000
// invoices of the same shape. Each company is generated once per SQLite file (kept in a
// temporary folder for the program's run), not timed.
//
// BM_AgingMemory runs the aging on a tenth of the large company and on the large one, each
// in a fresh process of this program (--aging-peak=N), and reports the peak memory of each (peak_mb_small, peak_mb_large) and its growth an invoice
// (kb_per_invoice), and the peaks of its two parts, sampled: the process's own allocations
// (anon_mb_small, anon_mb_large) and the database's file pages it maps (file_mb_small,
// file_mb_large); of the first, SQLite's own (sqlite_mb_small, sqlite_mb_large: the page
// caches, under CRV_BENCH_SQLITE_HEAP=1).
//
// Counters: ours_ms (the report, silent, into its page files), raw_ms (the documents or lines
// the report lists, read by raw SQL in the report's order: rawAgingLines, rawAsOfLines,
// rawHistoryLines; raw_entries the documents the raw side listed -- those with an open
// amount and the settled ones whose retention is still held, as the report lists them, and
// checked against the report's count -, raw_totals_ms the totals
// alone by aggregate SQL, which checks both sides), ratio (ours /
// raw), peak_mb (the peak resident memory of the process during the report, measured from
// a reset peak: flat when the report streams), ours_cpu_ms and raw_cpu_ms (the processor
// time of each: this process's, and on PostgreSQL the server's for this process's connections only
// (ServerCpu) as well, which
// server_ours_cpu_ms and server_raw_cpu_ms give alone, the parallel workers a query of either
// side was spread over among them (workers_ours_cpu_ms, workers_raw_cpu_ms); ours counts the removal of its page
// files, done after it returns), cpu_ratio (ours_cpu_ms / raw_cpu_ms), entries
// (documents listed), and the files each side read: reads_ours and reads_raw the read calls
// of this process, read_mb_ours and read_mb_raw their bytes (on SQLite without a mapping,
// one call a page that a connection's cache did not hold: a count that a loaded machine does
// not blur as it blurs the times).
//
// What the report's peak is made of, each from its value before the report: anon_mb (the
// process's own allocations, sampled), file_mb (file pages it maps, sampled), sqlite_mb (the
// peak of what SQLite allocates: the page caches of the walk's connections, bounded by their
// cache sizes and filling until the company outgrows them) and own_mb (anon_mb less
// sqlite_mb: what the report itself holds -- its queues, its page being laid out).
// sqlite_mb is counted only under CRV_BENCH_SQLITE_HEAP=1 (0 otherwise).
// Two things bound a report's memory: SQLite's page caches (those of the four parts read at
// once, each small and of a fixed size, full after a few hundred customers; the walk's own
// snapshot's, filled by planning the parts and counting the open invoices -- as many pages as
// the company has customers and open invoices, up to its size -- is given back once the parts
// are planned) and, walked in parts, the parts' items that wait for their turn (up to four
// parts, each of a fixed number of customers on SQLite, and each holding a bounded weight of
// items): on SQLite the peak is the same from some 20,000 invoices up. A peak is measured from
// the process's state before the report: a report run after another reuses what the
// allocator kept, so BM_AgingMemory runs each size in a fresh process.
//
// Where ours' extra goes (instructions under callgrind, which a loaded machine does not
// disturb: --profile, every thread, the report alone). 200,000 invoices, SQLite, release
// build: the aging 6.25 G against raw's 3.00 G (2.08x), the as-of 7.12 G against 3.25 G
// (2.19x), the history 9.40 G against 4.17 G (2.25x; two runs of one build differ by some
// 0.2 G, the parts' threads taking turns differently). Reading the documents in the parts'
// threads is most of it: the aging's 4.39 G (SQLite's own steps 2.38 G against raw's 2.25 G,
// the rest the rows turned into entries: InvoiceStream::read 2.10 G and ReceiptStream::read
// 1.78 G with their SQLite steps, the amounts' Decimal additions, the texts' moves). Laying
// out the pages, which raw does not do, takes the aging 0.97 G (drawDirect; the customer
// column's shortened names are measured from each face's advances and kerned pairs, not
// shaped: 0.20 G where shaping them took 0.88 G), the history 1.72 G; encoding the page files
// 0.31 G (aging) to 0.88 G (history).
//
// PostgreSQL at 100,000 invoices (CRV_BENCH_INVOICES=100000, three repetitions, the shared
// 8-core machine at a 1-minute load of 12-13 from other builds): the aging 650-1,218 ms
// against raw's 473-571 (ratio 1.38, 1.38, 2.32), its processor time 1,755-2,514 ms against
// 474-542 (cpu_ratio 3.2-5.1), of which the server's backends 1,200-1,980 ms against raw's
// 380-400: the extra is the server's, not this process's (ours 530-580 ms here, raw ~100). The
// statements' own times on the server, one aging (the first of a process, 20 parts): the
// invoice cursors' fetches 49 %, the receipt cursors' 21 %, the customer cursors' 3 %, the
// two counts that plan the parts 5.5 %, the column look-ups of each new connection of the
// parts' workers 5.6 % (a process's first report only), the format's limit list 3.9 %, the
// parts' cursors declared and planned 5 %. One part's invoice cursor runs the plan the whole
// walk's would (index scans of the customer key, the applications and receipts by index
// only, 29 ms for 500 customers), and the twenty parts' sum is the whole walk's in one. Walked
// in one part (CRV_BENCH_CUSTOMERS_PER_PART=10000) the server's time falls to 460-1,390 ms
// (cpu_ratio 1.24-2.91, wall ratio 1.00-2.87, the first repetition of a process the highest);
// in four parts (2,500) it stays at 1,240-2,240: the server's extra processor time comes with
// four backends walking parts at once on a busy machine, not with the number of parts.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <thread>
#include <set>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "bench/company_generator.h"
#include "bench/peak_memory.h"
#include "bench/silent_driver.h"
#include "bench/sqlite_heap.h"
#include "frame/reportrun.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/searchmerge.h"
#include "platform/report/layout.h"
#include "platform/report/pagefile.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/gl/gltgrpp.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/ui/driver.h"
#include "reports/analysis/prefetch.h"
#include "platform/ui/window.h"
#include "reports/analysis/agingentries.h"
#include "reports/analysis/asofentries.h"
#include "reports/analysis/historyentries.h"
#include "reports/analysis/printarhistory.h"
#include "reports/analysis/printaropenasof.h"
#include "reports/analysis/printaraging.h"

using namespace crv;
using Clock = std::chrono::steady_clock;
namespace analysis = crv::ar::analysis;

namespace {

std::int64_t gInvoices = 1000000;
std::string gFolder;
std::string gPgUrl;
constexpr Date kToday = 80000;  // the generator's fixed day

// This process's reads of files so far (/proc/self/io): the calls (syscr) and the bytes
// (rchar). On SQLite without a mapping each page a connection's cache does not hold is one
// such call, so their count is the pages read, steadier than a time on a loaded machine.
struct FileReadCount {
  double calls = 0, bytes = 0;
};
FileReadCount fileReadsNow() {
  std::FILE* f = std::fopen("/proc/self/io", "r");
  FileReadCount out;
  if (!f) return out;
  char key[32];
  unsigned long long v = 0;
  while (std::fscanf(f, "%31s %llu", key, &v) == 2) {
    if (std::strcmp(key, "rchar:") == 0) out.bytes = static_cast<double>(v);
    if (std::strcmp(key, "syscr:") == 0) out.calls = static_cast<double>(v);
  }
  std::fclose(f);
  return out;
}

// Processor time of this process so far, every thread's: the reports read on threads of
// their own.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The PostgreSQL server's processor time spent for this process's connections while a side
// runs, when the company is on one (0 on SQLite): the server runs on this machine, and a
// report's queries cost it as much as they cost this process, spread over the backends of
// every connection the run uses (the walk's parts each read on one of their own). Only those
// backends count, not the server's others (another run's beside this one): a backend is this
// process's when the client port in its process title is the local port of one of this
// process's TCP sockets. The postmaster (the parent of this thread's backend) names its
// children; while a side runs, a thread of this process reads the times of its backends every
// 2 ms, so one that closes during the run (a connection the idle pool does not keep) counts
// up to its last reading. That thread's own processor time is left out of this process's.
class ServerCpu {
 public:
  // Starts counting; nothing is counted on SQLite or where the server's processes cannot be read.
  void start() {
    seen_.clear();
    if (!findPostmaster()) return;
    poll(true);
    stop_ = false;
    sampler_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        poll(false);
      }
    });
  }
  // The server's processor time for this process's connections since start().
  double stop() {
    if (!sampler_.joinable()) return 0;
    stop_ = true;
    sampler_.join();
    poll(false);
    double ticks = 0, workers = 0;
    for (const auto& [pid, b] : seen_)
      if (b.ours) (b.worker ? workers : ticks) += static_cast<double>(b.last - b.first);
    workersMs_ = workers * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (ticks + workers) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // Of the last stop()'s time, what the parallel workers of this process's backends spent.
  double workersMs() const { return workersMs_; }
  // The sampling thread's own processor time so far, read while it runs (0 when it does not):
  // what it spends between two readings is taken off this process's. Its time before the
  // side's first reading or after its last (the join in stop) is not in the side's.
  double samplerNowMs() const {
    if (!sampler_.joinable()) return 0;
    clockid_t id;
    timespec ts{};
    if (pthread_getcpuclockid(const_cast<std::thread&>(sampler_).native_handle(), &id) != 0 || clock_gettime(id, &ts) != 0)
      return 0;
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
  }

 private:
  static constexpr const char* kWorkerTitle = "parallel worker for PID ";
  struct Backend {
    bool ours = false;
    bool worker = false;  // a parallel worker of one of ours
    unsigned long long first = 0, last = 0;  // processor ticks at the first and last reading
  };

  static std::string readFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return {};
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
  }
  // Parent and processor ticks (user + system) of a process; false when it is gone.
  static bool readStat(const std::string& pid, long& ppid, unsigned long long& ticks) {
    const std::string stat = readFile("/proc/" + pid + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    char state = 0;
    long pgrp = 0, session = 0, tty = 0, tpgid = 0;
    unsigned long flags = 0, minflt = 0, cminflt = 0, majflt = 0, cmajflt = 0;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%c %ld %ld %ld %ld %ld %lu %lu %lu %lu %lu %llu %llu", &state, &ppid,
                    &pgrp, &session, &tty, &tpgid, &flags, &minflt, &cminflt, &majflt, &cmajflt, &utime,
                    &stime) != 13)
      return false;
    ticks = utime + stime;
    return true;
  }
  // The local ports of this process's TCP sockets.
  static std::set<unsigned> ownPorts() {
    std::set<unsigned long> inodes;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      const std::string link = std::filesystem::read_symlink(fd.path(), ec).string();
      if (link.rfind("socket:[", 0) == 0) inodes.insert(std::strtoul(link.c_str() + 8, nullptr, 10));
    }
    std::set<unsigned> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
      const std::string text = readFile(table);
      std::size_t at = text.find('\n');
      while (at != std::string::npos && at + 1 < text.size()) {
        const std::size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        char local[128] = {0}, remote[128] = {0};
        unsigned slot = 0, state = 0, uid = 0;
        unsigned long inode = 0;
        char queues[64] = {0}, timer[64] = {0}, retr[16] = {0}, timeout[16] = {0};
        if (std::sscanf(line.c_str(), " %u: %127s %127s %x %63s %63s %15s %u %15s %lu", &slot, local, remote, &state,
                        queues, timer, retr, &uid, timeout, &inode) != 10 ||
            !inodes.count(inode))
          continue;
        if (const char* colon = std::strrchr(local, ':')) ports.insert(static_cast<unsigned>(std::strtoul(colon + 1, nullptr, 16)));
      }
    }
    return ports;
  }
  bool findPostmaster() {
    db::Connection* c = db::connection();
    if (!c || c->engine() != db::Engine::PostgreSQL) return false;
    if (url_ == db::database()) return !postmaster_.empty();
    url_ = db::database();
    postmaster_.clear();
    long ppid = 0;
    unsigned long long ticks = 0;
    if (const std::optional<std::int64_t> pid = c->queryInt("SELECT pg_backend_pid()");
        pid && readStat(std::to_string(*pid), ppid, ticks))
      postmaster_ = std::to_string(ppid);
    else
      std::fprintf(stderr, "the server's processes cannot be read: its processor time is not counted\n");
    return !postmaster_.empty();
  }
  // Reads the times of this process's backends; new children of the postmaster are told apart
  // by their title's client port.
  void poll(bool first) {
    std::string children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + postmaster_ + "/task", ec_))
      children += readFile(task.path().string() + "/children") + " ";
    std::set<unsigned> ports;
    bool portsRead = false;
    std::size_t at = 0;
    while (at < children.size()) {
      const std::size_t end = children.find(' ', at);
      const std::string pid = children.substr(at, end - at);
      at = end == std::string::npos ? children.size() : end + 1;
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      auto it = seen_.find(pid);
      if (it == seen_.end()) {
        // The title names the client once the backend has started: "postgres: user db 127.0.0.1(port) ...".
        // A parallel worker's names its leader: "postgres: parallel worker for PID 1234"; it is
        // ours when its leader is (a query of ours spread over the server's workers).
        const std::string title = readFile("/proc/" + pid + "/cmdline");
        const std::size_t leaderAt = title.find(kWorkerTitle);
        const std::size_t open = title.find('(');
        if (open == std::string::npos && leaderAt == std::string::npos) continue;  // not yet: looked at again next time
        Backend b;
        if (leaderAt != std::string::npos) {
          const auto leader = seen_.find(std::to_string(std::strtoul(title.c_str() + leaderAt + std::strlen(kWorkerTitle), nullptr, 10)));
          if (leader == seen_.end()) continue;  // its leader is met later in the list: next time
          b.ours = leader->second.ours;
          b.worker = true;
        } else {
          if (!portsRead) {
            ports = ownPorts();
            portsRead = true;
          }
          b.ours = ports.count(static_cast<unsigned>(std::strtoul(title.c_str() + open + 1, nullptr, 10))) > 0;
        }
        long ppid = 0;
        unsigned long long ticks = 0;
        if (b.ours && !readStat(pid, ppid, ticks)) continue;
        // A backend there before the run counts from now; one started during it, all of it.
        b.first = first ? ticks : 0;
        b.last = ticks;
        seen_.emplace(pid, b);
        continue;
      }
      if (!it->second.ours) continue;
      long ppid = 0;
      unsigned long long ticks = 0;
      if (readStat(pid, ppid, ticks)) it->second.last = std::max(it->second.last, ticks);
    }
  }

  std::string url_, postmaster_;
  std::map<std::string, Backend> seen_;
  double workersMs_ = 0;
  std::thread sampler_;
  std::atomic<bool> stop_{false};
  std::error_code ec_;
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s: %d %s\n", what.c_str(), ERRORCODE(), ERROR().c_str());
  std::exit(1);
}

// Five SUMs of `amount` by the age of `date` on the fixed day, in the report's columns.
std::string col(const std::string& date, const std::string& amount) {
  const std::string T = std::to_string(kToday);
  return "SUM(CASE WHEN " + date + " >= " + T + " THEN " + amount + " ELSE 0 END), SUM(CASE WHEN " + date + " < " +
         T + " AND " + date + " >= " + T + " - 30 THEN " + amount + " ELSE 0 END), SUM(CASE WHEN " + date + " < " + T +
         " - 30 AND " + date + " >= " + T + " - 60 THEN " + amount + " ELSE 0 END), SUM(CASE WHEN " + date + " < " +
         T + " - 60 AND " + date + " >= " + T + " - 90 THEN " + amount + " ELSE 0 END), SUM(CASE WHEN " + date +
         " < " + T + " - 90 THEN " + amount + " ELSE 0 END)";
}

// The age columns of the invoice query and the receipt query added together.
std::array<Decimal, 5> sumAges(const std::string& inv, const std::string& rec) {
  db::Connection* c = db::connection();
  std::array<Decimal, 5> out;
  for (const std::string& sql : {inv, rec}) {
    db::Statement st = c->prepare(sql);
    if (st.step() != db::Step::Row) die("raw query");
    const db::DecimalCodec codec(c->engine(), 15, 2);
    for (int i = 0; i < 5; ++i) {
      const auto m = codec.read(st, i);
      out[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(i)] + Decimal::fromScaled(m ? *m : 0, 2);
    }
  }
  return out;
}

// Runs `report` silently into its page files, once per iteration, and its raw query before
// or after it: the counters ours_ms, raw_ms, ratio and peak_mb.
template <class Raw>
void timeReport(benchmark::State& state, Long format, void (*report)(), Raw&& raw) {
  double oursMs = 0, rawMs = 0, oursCpu = 0, rawCpu = 0, oursServer = 0, rawServer = 0, removalCpu = 0, peak = 0;
  double oursWorkers = 0, rawWorkers = 0;
  double anonPeak = 0, filePeak = 0, sqlitePeak = 0;
  FileReadCount oursReads, rawReads;
  int n = 0;
  // The side that runs first meets a colder cache, so they take turns. The benchmarks run
  // one iteration each, so the turn is kept per report, size and engine across calls: under
  // --benchmark_repetitions every other repetition runs the raw query first.
  static std::map<std::tuple<void (*)(), std::int64_t, int>, int> turns;
  int& turn = turns[{report, state.range(0), static_cast<int>(db::connection()->engine())}];
  const std::size_t partsBefore = analysis::partsWalked();
  ServerCpu server;
  for (auto _ : state) {
    ui::setDriver(std::make_shared<bench::SilentDriver>());
    UNIVERSALREPORT = 1;
    ReportFilter = std::to_string(format);
    const bool rawFirst = turn++ % 2 == 1;
    const auto runRaw = [&] {
      server.start();
      const Clock::time_point t = Clock::now();
      const double cpu = cpuMs(), sampling = server.samplerNowMs();
      const FileReadCount reads = fileReadsNow();
      benchmark::DoNotOptimize(raw());
      rawMs += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
      const FileReadCount readsAfter = fileReadsNow();
      rawReads.calls += readsAfter.calls - reads.calls;
      rawReads.bytes += readsAfter.bytes - reads.bytes;
      const double cpuAfter = cpuMs(), samplingAfter = server.samplerNowMs();
      rawServer += server.stop();
      rawWorkers += server.workersMs();
      rawCpu += cpuAfter - cpu - (samplingAfter - sampling);
    };
    if (rawFirst) runRaw();
    const long before = bench::statusKb("VmRSS:");
    const long anonBefore = bench::statusKb("RssAnon:"), fileBefore = bench::statusKb("RssFile:");
    const std::int64_t sqliteBefore = bench::sqliteHeapPeakReset();
    bench::resetPeak();
    server.start();
    bench::RssSampler sampler;
    const Clock::time_point t = Clock::now();
    const double cpu = cpuMs(), sampling = server.samplerNowMs();
    const FileReadCount reads = fileReadsNow();
    report();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    const FileReadCount readsAfter = fileReadsNow();
    oursReads.calls += readsAfter.calls - reads.calls;
    oursReads.bytes += readsAfter.bytes - reads.bytes;
    sampler.stop();
    sqlitePeak = std::max(sqlitePeak, static_cast<double>(bench::sqliteHeapPeak() - sqliteBefore) / (1024.0 * 1024.0));
    anonPeak = std::max(anonPeak, static_cast<double>(sampler.peakAnonKb() - anonBefore) / 1024.0);
    filePeak = std::max(filePeak, static_cast<double>(sampler.peakFileKb() - fileBefore) / 1024.0);
    // The page files go on a thread of their own once the report has returned: their
    // removal is the report's work, not the raw query's that may run next.
    const double returned = cpuMs();
    report::finishPageFileRemovals();
    removalCpu += cpuMs() - returned;
    const double cpuAfter = cpuMs(), samplingAfter = server.samplerNowMs();
    oursServer += server.stop();
    oursWorkers += server.workersMs();
    // The memory sampler ran only inside this side's readings, all its time within them.
    oursCpu += cpuAfter - cpu - (samplingAfter - sampling) - sampler.cpuMs();
    const long hwm = bench::statusKb("VmHWM:");
    ui::setDriver(nullptr);
    if (!rawFirst) runRaw();
    state.SetIterationTime(ms / 1000);
    oursMs += ms;
    peak = std::max(peak, static_cast<double>(hwm - before) / 1024.0);
    ++n;
  }
  state.counters["ours_ms"] = oursMs / n;
  state.counters["raw_ms"] = rawMs / n;
  state.counters["ratio"] = oursMs / rawMs;
  state.counters["peak_mb"] = peak;
  state.counters["anon_mb"] = anonPeak;
  state.counters["file_mb"] = filePeak;
  state.counters["sqlite_mb"] = sqlitePeak;
  state.counters["own_mb"] = std::max(0.0, anonPeak - sqlitePeak);
  // Processor time: steadier than the wall clock on a busy machine. This process's, and on
  // PostgreSQL the server's too (both sides' queries run there): ours_cpu_ms and raw_cpu_ms
  // hold both, server_ours_cpu_ms and server_raw_cpu_ms the server's share alone.
  state.counters["ours_cpu_ms"] = (oursCpu + oursServer) / n;
  state.counters["raw_cpu_ms"] = (rawCpu + rawServer) / n;
  state.counters["cpu_ratio"] = rawCpu + rawServer > 0 ? (oursCpu + oursServer) / (rawCpu + rawServer) : 0;
  if (db::connection()->engine() == db::Engine::PostgreSQL) {
    state.counters["server_ours_cpu_ms"] = oursServer / n;
    state.counters["server_raw_cpu_ms"] = rawServer / n;
    // Of those, the parallel workers' the server's plans spread a query over.
    state.counters["workers_ours_cpu_ms"] = oursWorkers / n;
    state.counters["workers_raw_cpu_ms"] = rawWorkers / n;
  }
  // Files read by this process while each side ran (see the top).
  state.counters["reads_ours"] = oursReads.calls / n;
  state.counters["reads_raw"] = rawReads.calls / n;
  state.counters["read_mb_ours"] = oursReads.bytes / n / (1024.0 * 1024.0);
  state.counters["read_mb_raw"] = rawReads.bytes / n / (1024.0 * 1024.0);
  // Of ours: the processor time spent after the report returned, waiting for the removal of
  // its page files (what the removal took beyond that ran while the report did).
  state.counters["removal_cpu_ms"] = removalCpu / n;
  // The parts the walks were split into (none: the walk ran whole, e.g. a writer held the
  // database when it began).
  state.counters["parts"] = static_cast<double>(analysis::partsWalked() - partsBefore) / n;
}

// Points the tables at the company of `invoices` invoices (SQLite, or the PostgreSQL
// database), generating it the first time.
Long useCompany(std::int64_t invoices, bool pg) {
  static std::string current;
  static std::map<std::string, Long> formats;
  const std::string url = pg ? gPgUrl : "sqlite:" + gFolder + "/company-" + std::to_string(invoices) + ".db";
  if (current == url + std::to_string(invoices)) return formats[current];
  db::setDatabase(url);
  current = url + std::to_string(invoices);
  // Every table the walks read is made here, before their read snapshots (nothing is made
  // inside one).
  const db::File tables[] = {ARCUST,  ARINV,   ARDETAIL, ARRCPT,   ARINVREC,  ARRETREC,
                             ARLIMITS, SYSTEMS, LIMLIST,  JCHEADER, JCMANAGER, GLTGRPP};
  for (const db::File& f : tables) {
    if (!OPEN(f)) die("open");
    CLOSE(f);
  }
  db::Connection* c = db::connection();
  const std::optional<std::int64_t> have = c->queryInt("SELECT COUNT(*) FROM \"ARINV\"");
  if (!have || *have != invoices) {
    if (pg) {
      // Emptied whole, each table with its search's own tables (PostgreSQL's walk table and
      // the notes of changed rows): a DELETE of every customer leaves a note per row, which the
      // search's worker merges into the walk table for minutes after -- on a connection of
      // this process, its server time counted as the reports' -- while they are timed.
      std::string names;
      for (const db::File& f : tables) {
        const std::string t = f.table().name;
        names += (names.empty() ? "\"" : ", \"") + t + "\"";
        db::Statement st = c->prepare(
            "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND starts_with(tablename, ?)");
        st.bind({db::Param(t + "_crv_search_")});
        st.forEach([&](const db::Statement& row) { names += ", \"" + std::string(row.text(0)) + "\""; });
      }
      if (!c->exec("TRUNCATE " + names)) die("truncate");
    } else {
      for (const db::File& f : tables) c->exec("DELETE FROM \"" + std::string(f.table().name) + "\"");
    }
    bench::CompanyShape shape;
    shape.customers = std::max<std::int64_t>(1, invoices / 10);
    shape.invoiceCustomers = shape.customers;
    shape.invoicesPerCustomer = 10;
    shape.linesPerInvoice = 3;
    shape.receiptsPerCustomer = 8;
    shape.spreadReceipts = true;
    bench::GeneratedCompany made;
    std::fprintf(stderr, "generating %lld invoices on %s ...\n", static_cast<long long>(invoices), pg ? "PostgreSQL" : "SQLite");
    if (!bench::generateCompany(shape, &made)) die("generate");
    std::fprintf(stderr, "  %lld rows in %.1f s\n", static_cast<long long>(made.rows()), made.seconds);
    // Fresh statistics and the pages marked all visible, as a server's autovacuum would
    // leave them before long: without statistics PostgreSQL plans the joins of both sides for
    // empty tables, and before the marks every index-only read visits the table too.
    if (pg && !c->exec("VACUUM ANALYZE")) die("analyze");
    // Whatever the search's worker was given to merge is merged before anything is timed.
    db::settleSearchMerges();
    if (!OPEN(SYSTEMS)) die("open systems");
    CLEAR(SYS);
    SYS.AgingDays1 = 30;
    SYS.AgingDays2 = 60;
    SYS.AgingDays3 = 90;
    SYS.AgingDays4 = 120;
    if (!ADD(SYSTEMS)) die("systems");
    CLOSE(SYSTEMS);
  }
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.ReportType = "A";
  ARL.Report = "AR Aging";
  ARL.ReportTitle = "Bench";
  ARL.ReportFormat = "D";
  ARL.PrintOrder = "I";
  ARL.SortDetailByJob = 1;
  ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
  ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
  if (!ADD(ARLIMITS)) die("format");
  CLOSE(ARLIMITS);
  return formats[current] = ARL.LimitID;
}

// The five age totals by raw SQL: every open posted invoice and every unapplied posted
// receipt, aged as the report ages them.
std::array<Decimal, 5> rawTotals() {
  const std::string inv =
      "SELECT " + col("d", "o") +
      " FROM (SELECT " + agingDateSql("i") +
      " AS d, (i.\"Amount\" - i.\"Retention\") - (COALESCE(a.ap, 0) - COALESCE(a.rr, 0)) AS o"
      " FROM \"ARINV\" i LEFT JOIN (SELECT r.\"InvoiceID\" AS inv, SUM(r.\"AmountReceived\" + r.\"DiscountTaken\") AS ap,"
      " SUM(r.\"RetentionReceived\") AS rr FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\""
      " WHERE p.\"Posted\" <> 0 GROUP BY r.\"InvoiceID\") a ON a.inv = i.\"InvoiceID\" WHERE i.\"PayStatusFlag\" <> 'P') x";
  const std::string rec =
      "SELECT " + col("d", "o") +
      " FROM (SELECT p.\"ReceiptDate\" AS d, -((p.\"Amount\" - p.\"RetentionPaid\") - (COALESCE(a.ap, 0) +"
      " CASE WHEN p.\"RefundAmount\" <> 0 AND p.\"RefundBatch\" <> 0 THEN p.\"RefundAmount\" ELSE 0 END - COALESCE(a.rr, 0))) AS o"
      " FROM \"ARRCPT\" p LEFT JOIN (SELECT r.\"ReceiptNumber\" AS rc, SUM(r.\"AmountReceived\") AS ap,"
      " SUM(r.\"RetentionReceived\") AS rr FROM \"ARINVREC\" r GROUP BY r.\"ReceiptNumber\") a ON a.rc = p.\"ReceiptNumber\""
      " WHERE p.\"Posted\" <> 0 AND p.\"VoidID\" = 0 AND p.\"MiscReceipt\" = 0) x";
  return sumAges(inv, rec);
}

// The as-of totals by raw SQL, as of period P and the fixed day.
std::array<Decimal, 5> rawAsOfTotals(long period) {
  const std::string P = std::to_string(period);
  const std::string inv =
      "SELECT " + col("d", "o") +
      " FROM (SELECT " + agingDateSql("i") +
      " AS d, (i.\"Amount\" - i.\"Retention\") - (COALESCE(a.ap, 0) + COALESCE(b.rel, 0) -"
      " COALESCE(a.rr, 0) - COALESCE(b.rel, 0)) AS o FROM \"ARINV\" i LEFT JOIN (SELECT r.\"InvoiceID\" AS inv,"
      " SUM(r.\"AmountReceived\" + r.\"DiscountTaken\") AS ap, SUM(r.\"RetentionReceived\") AS rr FROM \"ARINVREC\" r"
      " LEFT JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\" WHERE COALESCE(p.\"FPPosted\","
      " r.\"FiscalPeriod\") <= " + P + " GROUP BY r.\"InvoiceID\") a ON a.inv = i.\"InvoiceID\" LEFT JOIN (SELECT"
      " x.\"AppliedInvoiceID\" AS inv, SUM(x.\"Amount\") AS rel FROM \"ARRETREC\" x GROUP BY x.\"AppliedInvoiceID\") b"
      " ON b.inv = i.\"InvoiceID\" WHERE i.\"Posted\" <> 0 AND i.\"FPPosted\" <= " + P + ") x";
  const std::string rec =
      "SELECT " + col("d", "o") +
      " FROM (SELECT p.\"ReceiptDate\" AS d, -((p.\"Amount\" - p.\"RetentionPaid\") - (COALESCE(a.ap, 0) -"
      " COALESCE(a.rr, 0))) AS o FROM \"ARRCPT\" p LEFT JOIN (SELECT r.\"ReceiptNumber\" AS rc,"
      " SUM(r.\"AmountReceived\") AS ap, SUM(r.\"RetentionReceived\") AS rr FROM \"ARINVREC\" r GROUP BY"
      " r.\"ReceiptNumber\") a ON a.rc = p.\"ReceiptNumber\" WHERE p.\"Posted\" <> 0 AND p.\"VoidID\" = 0 AND"
      " p.\"MiscReceipt\" <> 1 AND p.\"FPPosted\" <= " + P + ") x";
  return sumAges(inv, rec);
}

// The report's age column (0 current .. 4 oldest) of a document dated `date` on the fixed
// day, as `col` ages it.
int ageColumn(std::int64_t date) {
  const std::int64_t T = kToday;
  if (date >= T) return 0;
  if (date >= T - 30) return 1;
  if (date >= T - 60) return 2;
  if (date >= T - 90) return 3;
  return 4;
}

// What the aging and as-of reports list, by raw SQL: every document they age, in the
// report's order (customer, then document), one streamed join each with the applications the
// open amount takes off, every column a line shows read from every row and each document's
// open amount added up as its applications come, then put in its age column. What it
// answers is the five age totals of those lines, checked against rawTotals / rawAsOfTotals.
struct RawDocs {
  std::string sql;
  int id, date, amount, less;       // columns: document id, age date, amount, what the amount is less
  std::vector<int> texts, numbers;  // columns shown of the document
  std::vector<int> amounts;         // further money columns shown of the document
  std::vector<int> adds, takes;     // an application's columns that lower / raise the open amount
  int applied = -1;                 // the column that is null when a row has no application
  int extra = -1;                   // a further amount on the document, added to what is taken off
  int refund = -1, refundBatch = -1;
  bool negative = false;            // a receipt: its open amount is a credit
  // The retention still held keeps a settled document listed, as the report lists it: the
  // document's retention column less `heldLess` (if any) and less what its applications'
  // `takes` columns received of it (a receipt's the other way round). `heldIfSet`: only
  // when the document's retention is not zero (the as-of's rule).
  int held = -1, heldLess = -1;
  bool heldIfSet = false;
};

std::array<Decimal, 5> rawAgedLines(const std::vector<RawDocs>& docs, std::int64_t* listed) {
  db::Connection* c = db::connection();
  const db::DecimalCodec codec(c->engine(), 15, 2);
  auto money = [&](const db::Statement& st, int col) {
    const auto m = codec.read(st, col);
    return m ? *m : db::Int128(0);
  };
  std::array<db::Int128, 5> ages{};
  std::size_t textBytes = 0;
  *listed = 0;
  db::ReadSnapshot snapshot(c);
  for (const RawDocs& d : docs) {
    db::Statement st = c->prepare(d.sql);
    st.streamRows();
    std::int64_t doc = -1, date = 0;
    db::Int128 open = 0, taken = 0, held = 0;
    bool holds = false;
    auto close = [&] {
      if (doc < 0) return;
      const db::Int128 o = d.negative ? -(open - taken) : open - taken;
      if (o != 0 || (holds && held != 0)) ++*listed;
      ages[static_cast<std::size_t>(ageColumn(date))] += o;
    };
    if (!st.forEach([&](const db::Statement& s) {
          const std::int64_t id = s.int64(d.id);
          if (id != doc) {
            close();
            doc = id;
            for (int k : d.texts) textBytes += s.text(k).size();
            std::int64_t sum = 0;
            for (int k : d.numbers) sum += s.int64(k);
            for (int k : d.amounts) benchmark::DoNotOptimize(money(s, k));
            benchmark::DoNotOptimize(sum);
            date = s.int64(d.date);
            open = money(s, d.amount) - money(s, d.less);
            taken = d.extra >= 0 ? money(s, d.extra) : 0;
            if (d.refund >= 0 && s.int64(d.refundBatch) != 0) taken += money(s, d.refund);
            held = d.held >= 0 ? money(s, d.held) : 0;
            holds = d.held >= 0 && (!d.heldIfSet || held != 0);
            if (d.heldLess >= 0) held -= money(s, d.heldLess);
          }
          if (d.applied >= 0 && s.isNull(d.applied)) return;
          for (int k : d.adds) taken += money(s, k);
          for (int k : d.takes) {
            const db::Int128 m = money(s, k);
            taken -= m;
            held -= m;
          }
        }))
      die("raw aged lines");
    close();
  }
  benchmark::DoNotOptimize(textBytes);
  std::array<Decimal, 5> out;
  for (std::size_t i = 0; i < 5; ++i) out[i] = Decimal::fromScaled(ages[i], 2);
  return out;
}

// The aging's documents: open posted invoices less the applications of posted receipts, and
// posted receipts (neither void nor miscellaneous) less what they applied and refunded.
std::array<Decimal, 5> rawAgingLines(std::int64_t* listed) {
  RawDocs inv;
  inv.sql =
      "SELECT i.\"InvoiceID\", i.\"CustomerID\", i.\"InvoiceNo\", i.\"InvoiceDate\", " + agingDateSql("i") +
      ", i.\"JobID\","
      " i.\"SalesRep\", i.\"Type\", i.\"Amount\", i.\"Retention\", i.\"PayStatusFlag\", r.\"AmountReceived\","
      " r.\"DiscountTaken\", r.\"RetentionReceived\", p.\"ReceiptNumber\", i.\"RetentionBillingsApplied\""
      " FROM \"ARINV\" i LEFT JOIN \"ARINVREC\" r ON r.\"InvoiceID\" = i.\"InvoiceID\""
      " LEFT JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\" AND p.\"Posted\" <> 0"
      " WHERE i.\"PayStatusFlag\" <> 'P' ORDER BY i.\"CustomerID\", i.\"InvoiceID\"";
  inv.id = 0;
  inv.date = 4;
  inv.amount = 8;
  inv.less = 9;
  inv.texts = {2, 5, 6, 10};
  inv.numbers = {1, 3, 7};
  inv.adds = {11, 12};
  inv.takes = {13};
  inv.applied = 14;
  inv.held = 9;
  inv.heldLess = 15;
  RawDocs rec;
  rec.sql =
      "SELECT p.\"ReceiptNumber\", p.\"CustomerID\", p.\"ReceiptDate\", p.\"CheckNumber\", p.\"JobID\","
      " p.\"Amount\", p.\"RetentionPaid\", p.\"RefundAmount\", p.\"RefundBatch\", r.\"AmountReceived\","
      " r.\"RetentionReceived\", r.\"RecordID\""
      " FROM \"ARRCPT\" p LEFT JOIN \"ARINVREC\" r ON r.\"ReceiptNumber\" = p.\"ReceiptNumber\""
      " WHERE p.\"Posted\" <> 0 AND p.\"VoidID\" = 0 AND p.\"MiscReceipt\" = 0 ORDER BY p.\"CustomerID\","
      " p.\"ReceiptNumber\"";
  rec.id = 0;
  rec.date = 2;
  rec.amount = 5;
  rec.less = 6;
  rec.texts = {3, 4};
  rec.numbers = {1};
  rec.refund = 7;
  rec.refundBatch = 8;
  rec.adds = {9};
  rec.takes = {10};
  rec.applied = 11;
  rec.negative = true;
  rec.held = 6;
  return rawAgedLines({inv, rec}, listed);
}

// The as-of's documents as of period P: invoices posted by then less the applications
// posted by then (a retention billing's release is read with each, as the report reads it,
// and cancels out), and receipts posted by then less everything they applied.
std::array<Decimal, 5> rawAsOfLines(long period, std::int64_t* listed) {
  const std::string P = std::to_string(period);
  RawDocs inv;
  inv.sql =
      "SELECT i.\"InvoiceID\", i.\"CustomerID\", i.\"InvoiceNo\", i.\"InvoiceDate\", " + agingDateSql("i") +
      ", i.\"JobID\","
      " i.\"Type\", i.\"Amount\", i.\"Retention\", r.\"AmountReceived\", r.\"DiscountTaken\","
      " r.\"RetentionReceived\", r.\"RecordID\", (SELECT COALESCE(SUM(x.\"Amount\"), 0) FROM \"ARRETREC\" x"
      " WHERE x.\"AppliedInvoiceID\" = i.\"InvoiceID\")"
      " FROM \"ARINV\" i LEFT JOIN \"ARINVREC\" r ON r.\"InvoiceID\" = i.\"InvoiceID\" AND COALESCE((SELECT"
      " p.\"FPPosted\" FROM \"ARRCPT\" p WHERE p.\"ReceiptNumber\" = r.\"ReceiptNumber\"), r.\"FiscalPeriod\") <= " + P +
      " WHERE i.\"Posted\" <> 0 AND i.\"FPPosted\" <= " + P + " ORDER BY i.\"CustomerID\", i.\"InvoiceID\"";
  inv.id = 0;
  inv.date = 4;
  inv.amount = 7;
  inv.less = 8;
  inv.texts = {2, 5};
  inv.numbers = {1, 3, 6};
  inv.amounts = {13};
  inv.adds = {9, 10};
  inv.takes = {11};
  inv.applied = 12;
  inv.held = 8;
  inv.heldLess = 13;
  inv.heldIfSet = true;
  RawDocs rec;
  rec.sql =
      "SELECT p.\"ReceiptNumber\", p.\"CustomerID\", p.\"ReceiptDate\", p.\"CheckNumber\", p.\"JobID\","
      " p.\"Amount\", p.\"RetentionPaid\", r.\"AmountReceived\", r.\"RetentionReceived\", r.\"RecordID\""
      " FROM \"ARRCPT\" p LEFT JOIN \"ARINVREC\" r ON r.\"ReceiptNumber\" = p.\"ReceiptNumber\""
      " WHERE p.\"Posted\" <> 0 AND p.\"VoidID\" = 0 AND p.\"MiscReceipt\" <> 1 AND p.\"FPPosted\" <= " + P +
      " ORDER BY p.\"CustomerID\", p.\"ReceiptNumber\"";
  rec.id = 0;
  rec.date = 2;
  rec.amount = 5;
  rec.less = 6;
  rec.texts = {3, 4};
  rec.numbers = {1};
  rec.adds = {7};
  rec.takes = {8};
  rec.applied = 9;
  rec.negative = true;
  rec.held = 6;
  rec.heldIfSet = true;
  return rawAgedLines({inv, rec}, listed);
}

Long asOfFormat() {
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.ReportType = "O";
  ARL.Report = "As Of Invoice Analysis";
  ARL.ReportFormat = "D";
  ARL.PrintOrder = "I";
  ARL.HistoricalFP = 18;
  ARL.HistoricalDate = kToday;
  ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = 1;
  ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
  if (!ADD(ARLIMITS)) die("as-of format");
  CLOSE(ARLIMITS);
  return ARL.LimitID;
}

void runAsOf(benchmark::State& state, bool pg) {
  useCompany(state.range(0), pg);
  const Long format = asOfFormat();
  analysis::AsOfSelection sel;
  CLEAR(ARL);
  ARL.LimitID = format;
  OPEN(ARLIMITS);
  GET(ARLIMITS, ARL.KEYLIMITID);
  CLOSE(ARLIMITS);
  sel.format = ARL;
  sel.period = 18;
  sel.date = kToday;
  sel.days.today = kToday;
  std::array<Decimal, 5> ours;
  std::int64_t lines = 0;
  const Clock::time_point q = Clock::now();
  {
    // One state for the walk's queries, and cursors that stream on PostgreSQL.
    db::ReadSnapshot snapshot(db::connection());
    analysis::forEachAsOfCustomer(sel, [&](const analysis::AsOfCustomer& c) {
      for (const auto& l : c.lines) {
        for (std::size_t i = 0; i < 5; ++i) ours[i] = ours[i] + l.age[i];
        ++lines;
      }
    });
  }
  const double queryMs = std::chrono::duration<double, std::milli>(Clock::now() - q).count();
  const Clock::time_point t = Clock::now();
  const auto raw = rawAsOfTotals(18);
  const double totalsMs = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  std::int64_t listed = 0;
  const auto rawLines = rawAsOfLines(18, &listed);
  for (std::size_t i = 0; i < 5; ++i)
    if (ours[i] != raw[i] || rawLines[i] != raw[i]) {
      std::fprintf(stderr, "as-of column %zu: report %s, raw lines %s, raw totals %s\n", i, ours[i].toString(2).c_str(),
                   rawLines[i].toString(2).c_str(), raw[i].toString(2).c_str());
      state.SkipWithError("the as-of totals differ from the raw query's");
      return;
    }
  if (listed != lines) {
    std::fprintf(stderr, "as-of: the report lists %lld documents, raw SQL %lld\n", static_cast<long long>(lines),
                 static_cast<long long>(listed));
    state.SkipWithError("the as-of lists other documents than the raw query");
    return;
  }
  timeReport(state, format, &ar::PrintAROpenAsOf, [&] { return rawAsOfLines(18, &listed); });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["raw_entries"] = static_cast<double>(listed);
  state.counters["raw_totals_ms"] = totalsMs;
  state.counters["entries_ms"] = queryMs;  // the lines alone, without printing
}

// The history's grand gross and received by raw SQL: posted invoices (a final retention
// billing has no gross) with the applications of posted receipts, and posted receipts
// (negative) with their applications and refunds. Its joins have the same indexes as the
// report's: on SQLite the planner reads the applications' receipts (posted?) through the
// covering receipt key by itself, where the report names it.
std::array<Decimal, 2> rawHistoryTotals() {
  db::Connection* c = db::connection();
  const std::string sql =
      "SELECT (SELECT COALESCE(SUM(CASE WHEN i.\"Type\" = 3 THEN 0 ELSE i.\"Amount\" END), 0) FROM \"ARINV\" i"
      " WHERE i.\"Posted\" = 1) - (SELECT COALESCE(SUM(p.\"Amount\"), 0) FROM \"ARRCPT\" p WHERE p.\"Posted\" = 1)"
      " - (SELECT COALESCE(SUM(r.\"DiscountTaken\"), 0) FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" ="
      " r.\"ReceiptNumber\" WHERE p.\"Posted\" = 1 AND p.\"MiscReceipt\" = 0),"
      " (SELECT COALESCE(SUM(r.\"AmountReceived\"), 0) FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" ="
      " r.\"ReceiptNumber\" JOIN \"ARINV\" i ON i.\"InvoiceID\" = r.\"InvoiceID\" WHERE p.\"Posted\" = 1 AND"
      " i.\"Posted\" = 1) - (SELECT COALESCE(SUM(r.\"AmountReceived\"), 0) FROM \"ARINVREC\" r JOIN \"ARRCPT\" p ON"
      " p.\"ReceiptNumber\" = r.\"ReceiptNumber\" WHERE p.\"Posted\" = 1 AND p.\"MiscReceipt\" = 0)";
  db::Statement st = c->prepare(sql);
  if (st.step() != db::Step::Row) die("raw history query");
  const db::DecimalCodec codec(c->engine(), 15, 2);
  std::array<Decimal, 2> out;
  for (int i = 0; i < 2; ++i) {
    const auto m = codec.read(st, i);
    out[static_cast<std::size_t>(i)] = Decimal::fromScaled(m ? *m : 0, 2);
  }
  return out;
}

// The history by raw SQL, doing what the report reads: every posted invoice with the
// applications of posted receipts, every posted receipt with its applications, each in the
// report's order (customer, then date or receipt number), one streamed join each (the
// report's own shape: SQLite walks the keys, no sort), every column the report shows read
// from every row and each document's applications added up as they come. What it answers is
// the grand gross and received of those lines, checked against rawHistoryTotals.
std::array<Decimal, 2> rawHistoryLines() {
  db::Connection* c = db::connection();
  const db::DecimalCodec codec(c->engine(), 15, 2);
  auto money = [&](const db::Statement& st, int col) {
    const auto m = codec.read(st, col);
    return m ? *m : db::Int128(0);
  };
  db::Int128 gross = 0, received = 0;
  std::size_t textBytes = 0;  // the texts are read, as the report reads them
  // One state for both queries, as the report reads; on PostgreSQL the rows then come as
  // the queries run.
  db::ReadSnapshot snapshot(c);
  const std::string inv =
      "SELECT i.\"InvoiceID\", i.\"CustomerID\", i.\"InvoiceNo\", i.\"InvoiceDate\", i.\"DueDate\", i.\"FPPosted\","
      " i.\"FPPostedLabel\", i.\"JobID\", i.\"SalesRep\", i.\"Type\", i.\"Amount\", i.\"Discount\", i.\"Retention\","
      " i.\"DiscountReconciled\", i.\"RetentionBillingsApplied\", i.\"CheckNo\", i.\"ARAccount\", i.\"PayStatusFlag\","
      " r.\"AmountReceived\", r.\"DiscountTaken\", r.\"ReceiptNumber\", p.\"CheckNumber\""
      " FROM \"ARINV\" i LEFT JOIN \"ARINVREC\" r ON r.\"InvoiceID\" = i.\"InvoiceID\""
      " LEFT JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\" AND p.\"Posted\" = 1"
      " WHERE i.\"Posted\" = 1 ORDER BY i.\"CustomerID\", i.\"InvoiceDate\", i.\"InvoiceID\"";
  const std::string rec =
      "SELECT p.\"ReceiptNumber\", p.\"CustomerID\", p.\"ReceiptDate\", p.\"FPPosted\", p.\"FPPostedLabel\", p.\"JobID\","
      " p.\"CheckNumber\", p.\"DepositRef\", p.\"Amount\", p.\"DiscountTaken\", p.\"RetentionPaid\", p.\"RefundAmount\","
      " p.\"RefundBatch\", p.\"MiscReceipt\", p.\"ProgressBillingReceipt\", r.\"AmountReceived\", r.\"DiscountTaken\""
      " FROM \"ARRCPT\" p LEFT JOIN \"ARINVREC\" r ON r.\"ReceiptNumber\" = p.\"ReceiptNumber\""
      " WHERE p.\"Posted\" = 1 AND (p.\"MiscReceipt\" = 0 OR p.\"ProgressBillingReceipt\" = 1)"
      " ORDER BY p.\"CustomerID\", p.\"ReceiptNumber\"";
  // Reads a row's columns: numbers (money through the engine's codec) and texts.
  auto readRow = [&](const db::Statement& st, std::initializer_list<int> texts, std::initializer_list<int> numbers) {
    for (int k : texts) textBytes += st.text(k).size();
    std::int64_t sum = 0;
    for (int k : numbers) sum += st.int64(k);
    benchmark::DoNotOptimize(sum);
  };
  {
    db::Statement st = c->prepare(inv);
    st.streamRows();
    std::int64_t doc = -1;
    db::Int128 amount = 0, docReceived = 0;
    bool finalRetention = false;
    auto close = [&] {
      if (doc < 0) return;
      gross += finalRetention ? db::Int128(0) : amount;
      received += docReceived;
    };
    if (!st.forEach([&](const db::Statement& s) {
          const std::int64_t id = s.int64(0);
          if (id != doc) {
            close();
            doc = id;
            readRow(s, {2, 6, 7, 8, 15, 16, 17}, {1, 3, 4, 5});
            finalRetention = s.int64(9) == 3;
            amount = money(s, 10);
            benchmark::DoNotOptimize(money(s, 11) + money(s, 12) + money(s, 13) + money(s, 14));
            docReceived = 0;
          }
          if (!s.isNull(20) && !s.isNull(21)) {  // a posted receipt's application
            docReceived += money(s, 18);
            benchmark::DoNotOptimize(money(s, 19) + s.int64(20));
            textBytes += s.text(21).size();
          }
        }))
      die("raw history invoices");
    close();
  }
  {
    db::Statement st = c->prepare(rec);
    st.streamRows();
    std::int64_t doc = -1;
    db::Int128 amount = 0, refund = 0, linkReceived = 0, linkDiscount = 0;
    bool misc = false;
    auto close = [&] {
      if (doc < 0) return;
      gross -= amount + (misc ? db::Int128(0) : linkDiscount);
      received -= (misc ? amount : linkReceived) + refund;
    };
    if (!st.forEach([&](const db::Statement& s) {
          const std::int64_t id = s.int64(0);
          if (id != doc) {
            close();
            doc = id;
            readRow(s, {4, 5, 6, 7}, {1, 2, 3, 14});
            amount = money(s, 8);
            benchmark::DoNotOptimize(money(s, 9) + money(s, 10));
            refund = s.int64(12) != 0 ? money(s, 11) : 0;
            misc = s.int64(13) == 1;
            linkReceived = linkDiscount = 0;
          }
          linkReceived += money(s, 15);
          linkDiscount += money(s, 16);
        }))
      die("raw history receipts");
    close();
  }
  benchmark::DoNotOptimize(textBytes);
  return {Decimal::fromScaled(gross, 2), Decimal::fromScaled(received, 2)};
}

Long historyFormat() {
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.ReportType = "H";
  ARL.Report = "AR History";
  ARL.ReportFormat = "D";
  ARL.PrintOrder = "I";
  ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
  ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = 1;
  if (!ADD(ARLIMITS)) die("history format");
  CLOSE(ARLIMITS);
  return ARL.LimitID;
}

void runHistory(benchmark::State& state, bool pg) {
  useCompany(state.range(0), pg);
  const Long format = historyFormat();
  CLEAR(ARL);
  ARL.LimitID = format;
  OPEN(ARLIMITS);
  GET(ARLIMITS, ARL.KEYLIMITID);
  CLOSE(ARLIMITS);
  analysis::HistorySelection sel;
  sel.format = ARL;
  sel.today = kToday;
  std::array<Decimal, 2> ours;
  std::int64_t lines = 0;
  const Clock::time_point q = Clock::now();
  {
    db::ReadSnapshot snapshot(db::connection());
    analysis::forEachHistoryCustomer(sel, [&](const analysis::HistoryCustomer& c) {
      for (const auto& l : c.lines) {
        ours[0] = ours[0] + l.addGross;
        ours[1] = ours[1] + l.addReceived;
        ++lines;
      }
    });
  }
  const double queryMs = std::chrono::duration<double, std::milli>(Clock::now() - q).count();
  const Clock::time_point t = Clock::now();
  const auto raw = rawHistoryTotals();
  const double totalsMs = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  const auto listed = rawHistoryLines();
  if (ours[0] != raw[0] || ours[1] != raw[1] || listed[0] != raw[0] || listed[1] != raw[1]) {
    std::fprintf(stderr, "history: report %s %s, raw lines %s %s, raw totals %s %s\n", ours[0].toString(2).c_str(),
                 ours[1].toString(2).c_str(), listed[0].toString(2).c_str(), listed[1].toString(2).c_str(),
                 raw[0].toString(2).c_str(), raw[1].toString(2).c_str());
    state.SkipWithError("the history totals differ from the raw query's");
    return;
  }
  timeReport(state, format, &ar::PrintARHistory, [&] { return rawHistoryLines(); });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["entries_ms"] = queryMs;  // the lines alone, without printing
  // The two totals alone by aggregate SQL (the raw side before it listed the lines).
  state.counters["raw_totals_ms"] = totalsMs;
}

// The report's own totals, from its entries (not timed; checks that both sides agree).
std::array<Decimal, 5> reportTotals(Long format, std::int64_t* entries) {
  if (!OPEN(ARLIMITS)) die("open formats");
  CLEAR(ARL);
  ARL.LimitID = format;
  if (!GET(ARLIMITS, ARL.KEYLIMITID)) die("format");
  CLOSE(ARLIMITS);
  ar::analysis::AgingSelection sel;
  sel.format = ARL;
  sel.days.today = kToday;
  std::array<Decimal, 5> out;
  *entries = 0;
  db::ReadSnapshot snapshot(db::connection());
  ar::analysis::forEachAgingEntry(sel, [&](const ar::analysis::AgingEntry& e, bool) {
    const Decimal a[5] = {e.current, e.past1, e.past2, e.past3, e.past4};
    for (int i = 0; i < 5; ++i) out[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(i)] + a[i];
    ++*entries;
  });
  return out;
}

void runAging(benchmark::State& state, bool pg) {
  const std::int64_t invoices = state.range(0);
  const Long format = useCompany(invoices, pg);
  std::int64_t entries = 0;
  const Clock::time_point q = Clock::now();
  const auto ours = reportTotals(format, &entries);
  const double queryMs = std::chrono::duration<double, std::milli>(Clock::now() - q).count();
  const Clock::time_point t = Clock::now();
  const auto raw = rawTotals();
  const double totalsMs = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  std::int64_t listed = 0;
  const auto lines = rawAgingLines(&listed);
  for (int i = 0; i < 5; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (ours[k] != raw[k] || lines[k] != raw[k]) {
      std::fprintf(stderr, "column %d: report %s, raw lines %s, raw totals %s\n", i, ours[k].toString(2).c_str(),
                   lines[k].toString(2).c_str(), raw[k].toString(2).c_str());
      state.SkipWithError("the report's totals differ from the raw query's");
      return;
    }
  }
  if (listed != entries) {
    std::fprintf(stderr, "aging: the report lists %lld documents, raw SQL %lld\n", static_cast<long long>(entries),
                 static_cast<long long>(listed));
    state.SkipWithError("the aging lists other documents than the raw query");
    return;
  }
  timeReport(state, format, &ar::PrintARAging, [&] { return rawAgingLines(&listed); });
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["raw_entries"] = static_cast<double>(listed);
  // The five totals alone by aggregate SQL (the raw side before it listed the documents).
  state.counters["raw_totals_ms"] = totalsMs;
  state.counters["entries_ms"] = queryMs;  // the entries alone, without printing
}

// The aging's peak memory in this process, run once on the company of `invoices`: what a
// fresh process (--aging-peak) measures and prints for runAgingMemory.
struct AgingPeak {
  double peak = 0, anon = 0, file = 0, heap = 0, ms = 0;
};

AgingPeak agingPeak(std::int64_t invoices, bool pg) {
  const Long format = useCompany(invoices, pg);
  ui::setDriver(std::make_shared<bench::SilentDriver>());
  UNIVERSALREPORT = 1;
  ReportFilter = std::to_string(format);
  const long before = bench::statusKb("VmRSS:");
  const long anonBefore = bench::statusKb("RssAnon:"), fileBefore = bench::statusKb("RssFile:");
  const std::int64_t heapBefore = bench::sqliteHeapPeakReset();
  bench::resetPeak();
  const Clock::time_point t = Clock::now();
  bench::RssSampler sampler;
  ar::PrintARAging();
  sampler.stop();
  AgingPeak out;
  out.ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  out.heap = static_cast<double>(bench::sqliteHeapPeak() - heapBefore) / (1024.0 * 1024.0);
  report::finishPageFileRemovals();
  out.peak = static_cast<double>(bench::statusKb("VmHWM:") - before) / 1024.0;
  ui::setDriver(nullptr);
  out.anon = static_cast<double>(sampler.peakAnonKb() - anonBefore) / 1024.0;
  out.file = static_cast<double>(sampler.peakFileKb() - fileBefore) / 1024.0;
  return out;
}

// Runs the aging on the company of `invoices` in a fresh process of this program (the
// company made here first): its peak as a user's first report meets it, not lowered by
// what an earlier report left to the allocator and the page caches.
std::optional<AgingPeak> agingPeakInFreshProcess(std::int64_t invoices, bool pg) {
  useCompany(invoices, pg);
  db::closeConnection();
  std::string cmd = "CRV_BENCH_DIR='" + gFolder + "' '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                    "' --aging-peak=" + std::to_string(invoices) + (pg ? " --aging-peak-pg" : "");
  std::FILE* child = popen(cmd.c_str(), "r");
  if (!child) return std::nullopt;
  char line[512] = {0};
  AgingPeak p;
  bool read = false;
  while (std::fgets(line, sizeof line, child))
    if (std::sscanf(line, "aging-peak %lf %lf %lf %lf %lf", &p.peak, &p.anon, &p.file, &p.heap, &p.ms) == 5) read = true;
  if (pclose(child) != 0 || !read) return std::nullopt;
  return p;
}

// The aging's peak memory at two sizes, the first tenth of the second and the second
// (the large company, CRV_BENCH_INVOICES), each in a fresh process: peak_mb_small,
// peak_mb_large and their growth, kb_per_invoice -- 0 when the report streams, whatever the
// company's size.
void runAgingMemory(benchmark::State& state, bool pg) {
  const std::int64_t large = gInvoices, small = std::max<std::int64_t>(1000, gInvoices / 10);
  double peak[2] = {0, 0}, anon[2] = {0, 0}, file[2] = {0, 0}, heap[2] = {0, 0};
  for (auto _ : state) {
    int side = 0;
    for (const std::int64_t invoices : {small, large}) {
      const std::optional<AgingPeak> p = agingPeakInFreshProcess(invoices, pg);
      if (!p) {
        state.SkipWithError("the aging's fresh process failed");
        return;
      }
      if (side == 1) state.SetIterationTime(p->ms / 1000);
      peak[side] = std::max(peak[side], p->peak);
      anon[side] = std::max(anon[side], p->anon);
      file[side] = std::max(file[side], p->file);
      heap[side] = std::max(heap[side], p->heap);
      ++side;
    }
  }
  state.counters["invoices_small"] = static_cast<double>(small);
  state.counters["invoices_large"] = static_cast<double>(large);
  state.counters["peak_mb_small"] = peak[0];
  state.counters["peak_mb_large"] = peak[1];
  state.counters["kb_per_invoice"] = large > small ? (peak[1] - peak[0]) * 1024.0 / static_cast<double>(large - small) : 0;
  state.counters["anon_mb_small"] = anon[0];
  state.counters["anon_mb_large"] = anon[1];
  state.counters["file_mb_small"] = file[0];
  state.counters["file_mb_large"] = file[1];
  state.counters["sqlite_mb_small"] = heap[0];  // under CRV_BENCH_SQLITE_HEAP=1
  state.counters["sqlite_mb_large"] = heap[1];
}

// One side of one report, once, on the company of `invoices` (made first when it is not
// there): what --profile runs under callgrind, where the instructions of the side alone --
// every thread's, the parts' workers included -- are dumped as "<report>-<side>" (the set-up
// before it zeroed). On the company at CRV_BENCH_PG_URL under --profile-pg (this process's
// instructions only, not the server's). `side` is "ours", "raw" or "none" (the set-up alone).
int profileOneSide(const std::string& report, const std::string& side, std::int64_t invoices, bool pg) {
  const Long aging = useCompany(invoices, pg);
  Long format = aging;
  void (*print)() = &ar::PrintARAging;
  if (report == "asof") {
    format = asOfFormat();
    print = &ar::PrintAROpenAsOf;
  } else if (report == "history") {
    format = historyFormat();
    print = &ar::PrintARHistory;
  } else if (report != "aging") {
    std::fprintf(stderr, "--profile: aging, asof or history\n");
    return 2;
  }
  std::int64_t listed = 0;
  const std::string name = report + "-" + side;
  CALLGRIND_ZERO_STATS;
  if (side == "ours") {
    ui::setDriver(std::make_shared<bench::SilentDriver>());
    UNIVERSALREPORT = 1;
    ReportFilter = std::to_string(format);
    print();
    report::finishPageFileRemovals();
    ui::setDriver(nullptr);
  } else if (side == "raw") {
    if (report == "aging") benchmark::DoNotOptimize(rawAgingLines(&listed));
    else if (report == "asof") benchmark::DoNotOptimize(rawAsOfLines(18, &listed));
    else benchmark::DoNotOptimize(rawHistoryLines());
  } else if (side != "none") {
    std::fprintf(stderr, "--profile-side: ours, raw or none\n");
    return 2;
  }
  CALLGRIND_DUMP_STATS_AT(name.c_str());
  return 0;
}

void BM_AgingSQLite(benchmark::State& state) { runAging(state, false); }
void BM_AgingMemorySQLite(benchmark::State& state) { runAgingMemory(state, false); }
void BM_AgingMemoryPostgreSQL(benchmark::State& state) { runAgingMemory(state, true); }
void BM_AsOfSQLite(benchmark::State& state) { runAsOf(state, false); }
void BM_HistorySQLite(benchmark::State& state) { runHistory(state, false); }
void BM_AsOfPostgreSQL(benchmark::State& state) { runAsOf(state, true); }
void BM_HistoryPostgreSQL(benchmark::State& state) { runHistory(state, true); }
void BM_AgingPostgreSQL(benchmark::State& state) { runAging(state, true); }

}  // namespace

int main(int argc, char** argv) {
  bench::allocateAsASession();
  if (const char* v = std::getenv("CRV_BENCH_INVOICES")) gInvoices = std::atoll(v);
  // CRV_BENCH_SQLITE_HEAP: SQLite counts its allocations (sqlite_mb), at the price of a lock
  // round each one: for the memory figures, not the times.
  if (const char* v = std::getenv("CRV_BENCH_SQLITE_HEAP"); v && *v && std::string(v) != "0")
    if (!bench::enableSqliteHeapCount()) std::fprintf(stderr, "SQLite's allocations cannot be counted\n");
  if (const char* v = std::getenv("CRV_BENCH_PG_URL")) gPgUrl = v;
  // CRV_BENCH_CUSTOMERS_PER_PART: the customers of each part a walk is split into, instead
  // of the reports' own choice (to compare part sizes).
  if (const char* v = std::getenv("CRV_BENCH_CUSTOMERS_PER_PART"))
    analysis::setCustomersPerChunk(static_cast<std::size_t>(std::atoll(v)));
  char tmpl[] = "/tmp/crv-aging-bench-XXXXXX";
  // CRV_BENCH_DIR: the companies' folder, kept between runs (generated only once).
  const char* keepIn = std::getenv("CRV_BENCH_DIR");
  if (keepIn && *keepIn) {
    gFolder = keepIn;
    std::filesystem::create_directories(gFolder);
  } else {
    if (!mkdtemp(tmpl)) return 1;
    gFolder = tmpl;
  }
  registerDataTables();
  db::setDataFolder(gFolder);
  DATAPATH = gFolder;
  USERID = "BEN";
  COMPANYNAME = "Bench Contracting";
  setClockOverride(kToday, 0);
  // The report's pages stay page files: no PDF, preview or print at the end -- unless
  // CRV_BENCH_PDF names a folder, where each run's pages are kept as one PDF (1.pdf, 2.pdf …
  // in the order the reports ran), to compare the printed pages of two builds.
  preview::ReportRunServices services;
  services.output = [](preview::ReportRunFrame&, const std::vector<std::string>& pages) {
    static int runs = 0;
    const char* folder = std::getenv("CRV_BENCH_PDF");
    if (!folder || !*folder) return;
    std::string why;
    if (!report::pagesToPdf(pages, std::string(folder) + "/" + std::to_string(++runs) + ".pdf", {}, &why))
      std::fprintf(stderr, "pdf: %s\n", why.c_str());
  };
  preview::setReportRunServices(services);

  // --profile=aging|asof|history --profile-side=ours|raw|none: one side once, at
  // CRV_BENCH_INVOICES (for callgrind; see profileOneSide).
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--profile=", 10) == 0) {
      std::string side = "ours";
      bool pg = false;
      for (int j = 1; j < argc; ++j) {
        if (std::strncmp(argv[j], "--profile-side=", 15) == 0) side = argv[j] + 15;
        pg = pg || std::strcmp(argv[j], "--profile-pg") == 0;
      }
      return profileOneSide(argv[i] + 10, side, gInvoices, pg && !gPgUrl.empty());
    }

  // --aging-peak=N [--aging-peak-pg]: the child of runAgingMemory, which made the company.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--aging-peak=", 13) == 0) {
      bool pg = false;
      for (int j = 1; j < argc; ++j) pg = pg || std::strcmp(argv[j], "--aging-peak-pg") == 0;
      const AgingPeak p = agingPeak(std::atoll(argv[i] + 13), pg);
      std::printf("aging-peak %.3f %.3f %.3f %.3f %.3f\n", p.peak, p.anon, p.file, p.heap, p.ms);
      return 0;
    }

  // Size by size, so the one PostgreSQL database is filled once for each size.
  std::vector<std::int64_t> sizes = {1000, 10000, 20000, 50000};
  if (std::find(sizes.begin(), sizes.end(), gInvoices) == sizes.end()) sizes.push_back(gInvoices);
  using Body = void (*)(benchmark::State&);
  std::vector<std::pair<const char*, Body>> bodies = {
      {"BM_AgingSQLite", &BM_AgingSQLite}, {"BM_AsOfSQLite", &BM_AsOfSQLite}, {"BM_HistorySQLite", &BM_HistorySQLite}};
  if (!gPgUrl.empty())
    bodies.insert(bodies.end(), {{"BM_AgingPostgreSQL", &BM_AgingPostgreSQL},
                                 {"BM_AsOfPostgreSQL", &BM_AsOfPostgreSQL},
                                 {"BM_HistoryPostgreSQL", &BM_HistoryPostgreSQL}});
  for (std::int64_t n : sizes)
    for (auto [name, fn] : bodies)
      benchmark::RegisterBenchmark(name, fn)->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_AgingMemorySQLite", &BM_AgingMemorySQLite)
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  if (!gPgUrl.empty())
    benchmark::RegisterBenchmark("BM_AgingMemoryPostgreSQL", &BM_AgingMemoryPostgreSQL)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (keepIn && *keepIn) return 0;
  if (!std::getenv("CRV_BENCH_KEEP")) std::filesystem::remove_all(gFolder);
  else std::fprintf(stderr, "companies kept in %s\n", gFolder.c_str());
  return 0;
}
