// Laying out a long report into page files: 500 pages of 50 detail lines each, with a
// form, a page header and footer and page-of-pages numbering, as a statement run prints.
// Reports pages per second and the process's peak memory, which must not grow with the
// page count (pages go to disk as they finish).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"

namespace {

using namespace crv;
using namespace crv::report;

long peakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Listing {
  int id = 0;
  Str<40> name;
  Dec<11, 2> amount;
  Date due;
  Str<15> invoice;
  Report r;
  Id line = 0;

  Listing() {
    r.setDetailArea(Rect{500, 1500, 7500, 9000});  // 50 lines of 180
    const Id form = r.setForm(Rect{250, 250, 8000, 10500});
    r.addBox(form, Rect{0, 0, 8000, 10500}, Pen{10, Black, PenStyle::Solid}, std::nullopt, 80);
    r.addHRule(form, {0, 1200}, 8000);
    const Id header = r.setHeader(Rect{0, 0, 8500, 1500});
    r.addLabel(header, Rect{500, 400, AutoSize, AutoSize}, "Open Invoice Listing").font.bold = true;
    r.addLabel(header, Rect{6000, 400, 2000, 200}, "Page ?CP? of ?PP?").align = HAlign::Right;
    const Id footer = r.setFooter(Rect{0, 10600, 8500, 300});
    r.addPageNumber(footer, Rect{7000, 0, 1000, 200}).align = HAlign::Right;
    line = r.addDetail("LINE", 180);
    r.addString(line, "ID", Rect{0, 0, AutoSize, AutoSize}, "@n_6", bind(id)).align = HAlign::Right;
    r.addString(line, "NAME", Rect{700, 0, 2800, AutoSize}, "@s40", bind(name));
    r.addString(line, "INVOICE", Rect{3600, 0, AutoSize, AutoSize}, "@s15", bind(invoice));
    r.addString(line, "DUE", Rect{4700, 0, AutoSize, AutoSize}, "@d1", bind(due));
    r.addString(line, "AMOUNT", Rect{5500, 0, AutoSize, AutoSize}, "@n$-15.2", bind(amount)).align = HAlign::Right;
  }
};

void BM_LayoutToPageFiles(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  constexpr int LinesPerPage = 50;
  Listing l;
  int total = 0;
  for (auto _ : state) {
    ReportRun run(l.r);
    for (int i = 0; i < pages * LinesPerPage; ++i) {
      l.id = i + 1;
      l.name = "Customer number " + std::to_string(i % 997);
      l.invoice = "INV-" + std::to_string(100000 + i);
      l.amount = Decimal(i * 37 % 100000) / Decimal(100);
      l.due = DATE(1 + i % 12, 1 + i % 28, 2026);
      if (!run.PRINT(l.line)) state.SkipWithError(run.error().c_str());
    }
    if (!run.close()) state.SkipWithError(run.error().c_str());
    total += run.pageCount();
    run.cleanup();
  }
  state.counters["pages/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["peak_MiB"] = static_cast<double>(peakKiB()) / 1024.0;
}
BENCHMARK(BM_LayoutToPageFiles)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
