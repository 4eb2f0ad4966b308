// Report output at volume: 500 pages of 50 detail lines each, as page files, as PNG
// previews and as one PDF. Reports pages per second of wall time (what the user waits; the
// benchmarks run on real time, so the rate is not one of CPU time) and memory: the peak resident size of
// the process, and how far the resident size rose while the run went on (a PDF of 500
// pages must not hold its pages in memory).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/report/pagefile.h"
#include "platform/report/render.h"

namespace {

using namespace crv::report;
namespace fs = std::filesystem;

constexpr int Pages = 500;
constexpr int LinesPerPage = 50;

// One page of an aging-style listing: a header, 50 lines of a description and an amount
// right-aligned in its column, a rule under the header and a box round the page.
Page listingPage(int n) {
  Page p;
  Font head{.family = "Arial", .size = 12, .bold = true};
  Font body{.family = "Arial", .size = 8};
  p.text({500, 400, 7500, 250}, head, "Customer Aging Detail — page " + std::to_string(n + 1), HAlign::Centre);
  p.line(500, 700, 8000, 700, Pen{10});
  for (int i = 0; i < LinesPerPage; ++i) {
    int y = 800 + i * 190;
    int k = n * LinesPerPage + i;
    p.text({500, y, 5800, 180}, body,
           "INV-" + std::to_string(100000 + k) + "  Job " + std::to_string(k % 977) +
               "  Progress billing for work completed through period " + std::to_string(k % 12 + 1));
    p.text({6400, y, 1600, 180}, body, std::to_string(k * 37 % 100000) + "." + std::to_string(10 + k % 90),
           HAlign::Right);
  }
  p.box({250, 250, 8000, 10500}, Pen{10});
  return p;
}

const std::vector<Page>& pages() {
  static const std::vector<Page> all = [] {
    std::vector<Page> v;
    for (int i = 0; i < Pages; ++i) v.push_back(listingPage(i));
    return v;
  }();
  return all;
}

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

fs::path workDir() {
  fs::path d = fs::temp_directory_path() / ("crv_report_bench_" + std::to_string(getpid()));
  fs::create_directories(d);
  return d;
}

void report(benchmark::State& state, long startKb, long highKb, int pagesPerRun = Pages) {
  state.SetItemsProcessed(state.iterations() * pagesPerRun);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * pagesPerRun),
                                                 benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = static_cast<double>(peakKb()) / 1024;
  state.counters["rss_rise_MB"] = static_cast<double>(highKb - startKb) / 1024;
}

void BM_PageFiles(benchmark::State& state) {
  fs::path dir = workDir();
  pages();
  long start = residentKb(), high = start;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < Pages; ++i) {
      std::string path = (dir / (std::to_string(i) + ".pg")).string();
      if (!writePageFile(pages()[i], path)) state.SkipWithError("page file not written");
      Page back;
      if (!readPageFile(path, back)) state.SkipWithError("page file not read");
      bytes += fs::file_size(path);
    }
    high = std::max(high, residentKb());
  }
  report(state, start, high);
  state.counters["bytes/page"] = static_cast<double>(bytes) / (state.iterations() * Pages);
  fs::remove_all(dir);
}
BENCHMARK(BM_PageFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Png(benchmark::State& state) {
  pages();
  long start = residentKb(), high = start;
  for (auto _ : state) {
    for (int i = 0; i < Pages; ++i) {
      std::string png = renderPng(pages()[i], 1.0);
      if (png.empty()) state.SkipWithError("page not drawn");
      benchmark::DoNotOptimize(png.data());
      if (i % 50 == 0) high = std::max(high, residentKb());
    }
  }
  report(state, start, high);
}
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The argument is the page count: the rise in memory must stay the same at four times the
// pages.
void BM_Pdf(benchmark::State& state) {
  fs::path dir = workDir();
  pages();
  const int count = static_cast<int>(state.range(0));
  long start = residentKb(), high = start;
  for (auto _ : state) {
    PdfWriter w((dir / "listing.pdf").string(), PdfInfo{.title = "Customer Aging Detail"});
    for (int i = 0; i < count; ++i) {
      if (!w.addPage(pages()[i % Pages])) state.SkipWithError("PDF page not written");
      if (i % 50 == 0) high = std::max(high, residentKb());
    }
    if (!w.finish()) state.SkipWithError("PDF not finished");
    high = std::max(high, residentKb());
  }
  report(state, start, high, count);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(dir / "listing.pdf")) / (1 << 20);
  fs::remove_all(dir);
}
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(Pages)->Arg(4 * Pages)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
