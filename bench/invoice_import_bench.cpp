// The invoice import of a large file: the whole file read and checked, then every invoice and
// line written into the batch in one transaction, next to raw bulk inserts of the same rows.
//
//   invoice_import_bench [--benchmark_filter=...]
//   CRV_BENCH_IMPORT_LINES   invoice lines in the file (default 100000), ten to an invoice
//
// Counters: ours_ms (read, check and write), raw_ms (the rows the import wrote, inserted again
// by bulk statements in one transaction) and ratio, ours over raw; the iteration time is ours
// alone. The two take turns at going first, across --benchmark_repetitions too. The import is
// meant to stay within three times the raw inserts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "frame/userfiles.h"
#include "exchange/importformat.h"
#include "exchange/importrun.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"

using namespace crv;

namespace {

std::int64_t gLines = 100000;
constexpr int kLinesPerInvoice = 10;
constexpr int kCustomers = 200;
std::string gFile;

void addFixture() {
  auto add = [](const db::File& f, auto fill) {
    OPEN(f);
    CLEAR(f);
    fill();
    ADD(f);
  };
  add(USERFILE, [] {
    USR.UserID = USERID;
    USR.CustomerAccess = 1;
    USR.JobAccess = 1;
  });
  add(SYSTEMS, [] {
    SYS.DefaultIncomeAccount = "4000";
    SYS.NextARInvoice = 1;
  });
  add(GLMASTER, [] { GLM.Account = "4000"; });
  add(ARBATCH, [] {
    ARB.BatchID = 1;
    ARB.UserID = USERID;
    ARB.SortID = 1;
  });
  db::Transaction t({ARCUST});
  db::BulkWriter customers(ARCUST);
  for (int c = 1; c <= kCustomers; ++c) {
    CLEAR(ARC);
    ARC.CustomerID = c;
    ARC.CustomerName = "Customer " + std::to_string(c);
    ARC.DueType = "N";
    ARC.DueDays = 30;
    customers.add();
  }
  customers.finish();
  t.commit();
}

// The export format: an H line per invoice, then its D lines.
void writeFile() {
  std::ofstream out(gFile, std::ios::binary);
  const std::int64_t invoices = std::max<std::int64_t>(1, gLines / kLinesPerInvoice);
  for (std::int64_t i = 0; i < invoices; ++i) {
    const int customer = static_cast<int>(i % kCustomers) + 1;
    out << "H," << customer << ",\"B" << i << "\", 3/ 5/2016, 4/ 4/2016,T,\"Invoice " << i
        << "\",\"\",10.00,0,,0,\"WO\"," << (kLinesPerInvoice * 25 + 10) << ".00\r\n";
    for (int l = 0; l < kLinesPerInvoice; ++l)
      out << "D,\"ITEM" << l << "\",\"Line " << l << " of invoice " << i
          << "\",2,12.50,25.00,\"4000\",\"0\",\"\",\"\",\"0\",\"\"\r\n";
  }
}

void emptyBatch() {
  OPEN(ARINVB);
  OPEN(ARDETB);
  EMPTY(ARINVB);
  EMPTY(ARDETB);
}

exchange::ImportSource source() {
  exchange::ImportSource s;
  s.fileType = exchange::FileType::OneFile;
  s.format = exchange::Format::Comma;
  s.dateFormat = "MM/DD/YYYY";
  s.headerFile = "import.txt";  // a file of the user's own folder, as the window names it
  s.layout = exchange::parseLayout(exchange::kExportedLayout);
  return s;
}

// The rows the import writes, kept from one import (not timed) for the raw side.
std::vector<ARINVB_Rec> gInvoiceRows;
std::vector<ARDETB_Rec> gLineRows;

// One import into the empty batch: its milliseconds, or -1 (with the reason) when it failed.
double importOnce(std::string& wrong) {
  emptyBatch();
  const auto t0 = bench::Clock::now();
  exchange::ImportRun run(source(), 1);
  if (!run.preview() || run.blocked()) {
    wrong = "the import file did not read cleanly: " + run.failure();
    return -1;
  }
  const exchange::WriteResult w = run.write();
  const double ms = bench::ms(bench::Clock::now() - t0);
  if (!w.written || w.lines != gLines) {
    wrong = "the import did not write: " + w.failure;
    return -1;
  }
  if (gInvoiceRows.empty()) {
    db::forAll(&ARINVB_Rec::KEYINVOICEID, [&](const ARINVB_Rec& r) { gInvoiceRows.push_back(r); });
    db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& r) { gLineRows.push_back(r); });
  }
  return ms;
}

// The same rows as raw bulk inserts in one transaction, into the empty batch.
double rawOnce() {
  emptyBatch();
  const auto t1 = bench::Clock::now();
  {
    db::Transaction t({ARINVB, ARDETB});
    db::BulkWriter wi(ARINVB, 50), wl(ARDETB);
    for (const ARINVB_Rec& r : gInvoiceRows) {
      ARIB = r;
      wi.add();
    }
    for (const ARDETB_Rec& r : gLineRows) {
      ARDB = r;
      wl.add();
    }
    wi.finish();
    wl.finish();
    t.commit();
  }
  return bench::ms(bench::Clock::now() - t1);
}

// Ours and raw take turns at going first, across repetitions too; the iteration time is ours.
void BM_InvoiceImport(benchmark::State& state) {
  static int turn = 0;
  double ours = 0, raw = 0;
  int n = 0;
  for (auto _ : state) {
    const bool rawFirst = turn++ % 2 == 1;
    std::string wrong;
    // The raw side inserts what an import wrote: one import first (not timed) when none has run.
    if (rawFirst && gInvoiceRows.empty() && importOnce(wrong) < 0) {
      state.SkipWithError(wrong.c_str());
      return;
    }
    double rawMs = rawFirst ? rawOnce() : 0;
    const double oursMs = importOnce(wrong);
    if (oursMs < 0) {
      state.SkipWithError(wrong.c_str());
      return;
    }
    if (!rawFirst) rawMs = rawOnce();
    state.SetIterationTime(oursMs / 1000);
    ours += oursMs;
    raw += rawMs;
    ++n;
  }
  bench::reportRaw(state, ours, raw, n);
}
BENCHMARK(BM_InvoiceImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (const char* c = std::getenv("CRV_BENCH_IMPORT_LINES")) gLines = std::max<std::int64_t>(kLinesPerInvoice, std::atoll(c));
  gLines -= gLines % kLinesPerInvoice;
  char tmpl[] = "/tmp/crv-import-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string folder = tmpl;
  db::setDatabase("sqlite:" + folder + "/company.db");
  db::setDataFolder(folder);
  USERID = "BEN";
  DATAPATH = folder;
  gFile = ar::userFolder() + "/import.txt";
  addFixture();
  writeFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  db::closeConnection();
  std::filesystem::remove_all(folder);
  return 0;
}
