// The analysis reports read their documents on a thread of their own while they lay them out:
// the items arrive in order, a bounded number waiting; a walk that fails or throws ends the
// report on its own thread with its error; a cancel stops and joins the walk; and where a
// second connection would not see the report's data the walk stays on the report's thread,
// printing the same report.
#include "reports/analysis/prefetch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "reports/analysis/printaraging.h"
#include "reports/analysis/printarhistory.h"
#include "reports/analysis/printaropenasof.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;
using analysis::ChunkedWalk;
using analysis::ChunkPlan;
using analysis::CustomerIds;
using analysis::Prefetch;

// Walk threads still running: the process's other threads (the page files' remover, the
// font library's) come and go on their own.
std::size_t threadCount() { return static_cast<std::size_t>(analysis::WalkChannel::liveWalks()); }

class ReportWalks : public AnalysisCompany {
 protected:
  void SetUp() override {
    AnalysisCompany::SetUp();
    setClockOverride(today, TIME(9, 30, 0, 0));  // runs a minute apart print the same time
  }
  void TearDown() override {
    analysis::setCustomersPerChunk(0);
    AnalysisCompany::TearDown();
  }
  Long format(const std::string& type, const std::function<void()>& fill = {}) {
    return addFormat(type, [&] {
      ARL.ReportFormat = "D";
      ARL.PrintOrder = "N";
      ARL.SortDetailByJob = 1;
      ARL.TradeInvoices = ARL.TMBillings = ARL.ProgressBillings = ARL.SelectedInvoices = 1;
      ARL.InvoiceReceipts = ARL.ProgressBillingReceipts = ARL.IncludeReconciledItems = 1;
      if (type == "O") {  // the period and date of the as-of report (a project manager elsewhere)
        ARL.HistoricalFP = 12;
        ARL.HistoricalDate = today;
      }
      if (fill) fill();
    });
  }
  // Three customers with open, part-paid and paid invoices, an unapplied receipt and a
  // receipt from a non-customer.
  void smallCompany() {
    addCustomer(1, "Acme Builders", "O", "555-0100");
    addCustomer(2, "Baker Roofing", "B");
    addCustomer(3, "Cole Electric");
    const Long a = addInvoice(1, today - 10, "1200.00");
    addInvoice(1, today - 45, "300.00");
    const Long b = addInvoice(2, today - 95, "800.00");
    const Long paid = addInvoice(3, today - 20, "50.00");
    link(addReceipt(1, today - 5, "200.00"), a, "200.00");
    link(addReceipt(2, today - 3, "300.00"), b, "300.00");
    link(addReceipt(3, today - 2, "50.00"), paid, "50.00");
    addReceipt(3, today - 1, "75.00");
    addReceipt(0, today - 1, "42.00", [] {
      ARR.MiscReceipt = 1;
      ARR.MiscSource = "County refund";
    });
  }
  struct Report {
    const char* name;
    const char* type;
    const char* pdf;
    void (*run)();
  };
  static constexpr Report kReports[] = {{"aging", "A", "Aging Report.pdf", PrintARAging},
                                        {"as of", "O", "Aging Report.pdf", PrintAROpenAsOf},
                                        {"history", "H", "History Report.pdf", PrintARHistory}};
  std::string run(const Report& r, Long f) { return runReport(f, r.pdf, r.run); }
  // Forty customers (ids 5, 10, ... 200) with invoices and receipts, some paid, some with
  // nothing; documents of customers not on file below, between and above them.
  void biggerCompany() {
    for (Long id = 5; id <= 200; id += 5) addCustomer(id, "Customer " + std::to_string(1000 - id), id % 3 ? "O" : "B");
    for (Long id = 5; id <= 200; id += 5) {
      if (id % 35 == 0) continue;  // nothing on file for these
      const Long inv = addInvoice(id, today - id, std::to_string(id * 10) + ".00");
      addInvoice(id, today - 2 * id, "15.50");
      if (id % 4 == 0) link(addReceipt(id, today - 3, "20.00"), inv, "20.00");
      if (id % 6 == 0) addReceipt(id, today - 1, "7.25");
    }
    for (Long stranger : {1, 77, 999}) {
      addInvoice(stranger, today - 12, "33.00");
      addReceipt(stranger, today - 2, "4.00");
    }
  }
  void splitWalksPrintWhatWholeWalksPrint();
  void thePartsReadOneStateWhileAnotherConnectionWrites(const std::string& url);
};

TEST_F(ReportWalks, TheAgingThermometerCountsTheUnpaidInvoicesOnly) {
  // Its 100 % mark: the invoices the walk lists, not every invoice on file.
  addCustomer(1, "Acme Builders");
  for (const char* flag : {"O", "P", "P", "P", "", "B"})
    addInvoice(1, today - 5, "10.00", [&] { ARI.PayStatusFlag = flag; });
  EXPECT_EQ(analysis::unpaidInvoices(), 3);
  // The count is a pass of its own: the report's thread writes again straight after it.
  addInvoice(1, today - 5, "10.00");
  EXPECT_EQ(analysis::unpaidInvoices(), 4);
  // Inside a transaction it counts what the transaction sees, its own invoice too, and
  // leaves the transaction open to go on.
  ASSERT_TRUE(db::connection()->begin(5));
  addInvoice(1, today - 5, "10.00");
  EXPECT_EQ(analysis::unpaidInvoices(), 5);
  addInvoice(1, today - 5, "10.00");
  EXPECT_TRUE(db::connection()->commit());
  EXPECT_EQ(analysis::unpaidInvoices(), 6);
}

TEST_F(ReportWalks, AWalkHasItsOwnThreadOnlyWhereASecondConnectionSeesTheReportsData) {
  struct Case {
    const char* name;
    std::function<void()> before, after;
    bool own;
  };
  const Case cases[] = {
      {"the company's database", [] {}, [] {}, true},
      {"a transaction open on the report's thread", [] { ASSERT_TRUE(db::connection()->begin(5)); },
       [] { db::connection()->rollback(); }, false},
      {"a private in-memory database", [] { db::setDatabase("sqlite::memory:"); },
       [this] { db::setDatabase(company.url()); }, false},
      {"no database", [] { db::setDatabase(""); }, [this] { db::setDatabase(company.url()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    EXPECT_EQ(analysis::walkOnOwnThread(), c.own);
    c.after();
  }
}

TEST_F(ReportWalks, ItemsArriveInOrderFromTheWalksOwnConnectionWithFewWaiting) {
  constexpr int kItems = 5000, kCapacity = 50, kPerTick = 10;
  db::Connection* mine = db::connection();
  ASSERT_NE(mine, nullptr);
  std::atomic<int> given{0};
  std::atomic<db::Connection*> theirs{nullptr};
  std::atomic<bool> otherThread{false};
  const std::thread::id me = std::this_thread::get_id();
  std::vector<int> got;
  int mostWaiting = 0;
  Prefetch<int> p(kCapacity);
  p.start(
      [&](const Prefetch<int>::Give& give) {
        otherThread = std::this_thread::get_id() != me;
        theirs = db::connection();
        for (int i = 0; i < kItems; ++i) {
          ++given;
          give(int(i));
        }
        return true;
      },
      [&](int& i) {
        got.push_back(i);
        mostWaiting = std::max(mostWaiting, given.load() - static_cast<int>(got.size()));
        return true;
      },
      true);
  int ticks = 0;
  while (p.handle(kPerTick)) ASSERT_LT(++ticks, 1000000);
  EXPECT_TRUE(p.over());
  EXPECT_TRUE(p.succeeded());
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kItems));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(otherThread.load());
  EXPECT_NE(theirs.load(), nullptr);
  EXPECT_NE(theirs.load(), mine) << "the walk reads on a connection of its own";
  // The queue, the walk's items not yet handed over (a quarter of the capacity), the batch
  // being handled and the item being given.
  EXPECT_LE(mostWaiting, kCapacity + kCapacity / 4 + kPerTick + 1);
  EXPECT_GT(ticks, kItems / kPerTick - 1) << "a batch a tick";
}

// The items the report has handled go back to the walk, which fills them again instead of
// making new ones: no more are made than wait at a time, and each arrives with what the
// walk put into it last.
TEST_F(ReportWalks, HandledItemsGoBackToTheWalkToBeFilledAgain) {
  constexpr int kItems = 4000, kCapacity = 50, kPerTick = 10;
  using Item = std::unique_ptr<int>;
  auto spares = std::make_shared<analysis::Spares<Item>>();
  Prefetch<Item> p(kCapacity);
  p.keepHandled(spares);
  std::atomic<int> made{0};
  std::vector<int> got;
  p.start(
      [&](const Prefetch<Item>::Give& give) {
        std::vector<Item> local;
        for (int i = 0; i < kItems; ++i) {
          Item item = analysis::spareOr(*spares, local, [&] {
            ++made;
            return std::make_unique<int>(-1);
          });
          *item = i;
          give(std::move(item));
        }
        return true;
      },
      [&](Item& i) {
        got.push_back(*i);
        return true;
      },
      true);
  int ticks = 0;
  while (p.handle(kPerTick)) ASSERT_LT(++ticks, 1000000);
  EXPECT_TRUE(p.succeeded());
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kItems));
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
  EXPECT_GT(made.load(), 0);
  EXPECT_LT(made.load(), kItems / 8) << "the items handled are filled again";
}

TEST_F(ReportWalks, AWalkThatFailsOrThrowsEndsWithItsErrorOnTheReadersThread) {
  struct Case {
    const char* name;
    std::function<bool()> walk;
    int code;            // the error carried over; 0: the walk throws
    const char* text;    // in the error's text, or the exception's
    const char* file;
  };
  const Case cases[] = {
      {"a file error", [] { setError(Err::FileNotOpen, "", "ARINV"); return false; }, Err::FileNotOpen, "",
       "ARINV"},
      {"a query that fails",
       [] {
         db::Statement st = db::connection()->prepare("SELECT \"Nothing\" FROM \"NoSuchTable\"");
         return static_cast<bool>(st) && st.step() != db::Step::Failed;
       },
       Err::DriverError, "NoSuchTable", ""},
      {"an exception", []() -> bool { throw std::runtime_error("the walk broke"); }, 0, "the walk broke", ""},
  };
  for (const Case& c : cases)
    for (bool own : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (own ? ", own thread" : ", inline"));
      int handled = 0;
      Prefetch<int> p(10);
      auto start = [&] {
        p.start(
            [&](const Prefetch<int>::Give& give) {
              give(1);
              give(2);
              return c.walk();
            },
            [&](int&) { return ++handled > 0; }, own);
        while (p.handle(5)) {
        }
      };
      clearError();
      if (c.code == 0) {
        try {
          start();
          ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(handled, 2);
        continue;
      }
      start();
      EXPECT_EQ(handled, 2) << "the items before the failure";
      EXPECT_TRUE(p.over());
      EXPECT_FALSE(p.succeeded());
      p.error().restore();
      EXPECT_EQ(ERRORCODE(), c.code);
      EXPECT_NE(ERROR().find(c.text), std::string::npos) << ERROR();
      EXPECT_EQ(ERRORFILE(), c.file);
      clearError();
    }
}

TEST_F(ReportWalks, StoppingMidwayUnwindsTheWalkAndJoinsItsThread) {
  const std::size_t before = threadCount();
  std::atomic<int> given{0};
  std::atomic<bool> unwound{false};
  struct Guard {
    std::atomic<bool>& flag;
    ~Guard() { flag = true; }
  };
  int handled = 0;
  {
    Prefetch<int> p(20);
    p.start(
        [&](const Prefetch<int>::Give& give) {
          Guard g{unwound};
          for (int i = 0; i < 1000000; ++i) {
            give(int(i));
            ++given;
          }
          return true;
        },
        [&](int&) { return ++handled > 0; }, true);
    // A tick can come back empty-handed on a loaded machine (the walk's thread not yet run):
    // the report's window just gets its turn, so take ticks until 100 are in.
    for (int ticks = 0; handled < 100; ++ticks) {
      ASSERT_TRUE(p.handle(static_cast<std::size_t>(100 - handled)));
      ASSERT_LT(ticks, 100000);
    }
    EXPECT_EQ(handled, 100);
    p.stop();
    EXPECT_TRUE(unwound.load()) << "the walk has unwound once stop() returns";
    EXPECT_LT(given.load(), 1000) << "the walk waited for room, then stopped";
    EXPECT_EQ(threadCount(), before);
  }
  EXPECT_EQ(threadCount(), before);
}

TEST_F(ReportWalks, EachReportPrintsTheSameOnTheWalksThreadAndInlineTwiceInARow) {
  smallCompany();
  const std::size_t before = threadCount();
  for (const Report& r : kReports) {
    SCOPED_TRACE(r.name);
    const Long f = format(r.type);
    const std::string first = run(r, f);
    EXPECT_NE(first.find("Acme Builders"), std::string::npos) << first;
    EXPECT_NE(first.find("Grand Totals"), std::string::npos) << first;
    EXPECT_EQ(run(r, f), first) << "a second run";
    EXPECT_EQ(threadCount(), before) << "no walk outlives its report";
    // Inside a transaction of the report's thread the walk stays on it.
    ASSERT_TRUE(db::connection()->begin(5));
    const std::string inside = run(r, f);
    db::connection()->rollback();
    EXPECT_EQ(inside, first);
  }
}

TEST_F(ReportWalks, RowsWrittenInTheReportThreadsOpenTransactionArePrinted) {
  smallCompany();
  const Long f = format("A");
  ASSERT_TRUE(db::connection()->begin(5));
  addInvoice(2, today - 1, "777.00");
  const std::string text = run(kReports[0], f);
  db::connection()->rollback();
  EXPECT_NE(text.find("777.00"), std::string::npos) << text;
  EXPECT_EQ(run(kReports[0], f).find("777.00"), std::string::npos) << "rolled back";
}

TEST_F(ReportWalks, AFailedWalkEndsTheReportWithTheReadErrorAndNoOutput) {
  smallCompany();
  company.exec("DROP TABLE \"ARINVREC\"");
  for (const Report& r : kReports) {
    SCOPED_TRACE(r.name);
    ReportFilter = std::to_string(format(r.type));
    const std::string pdf = handedPdf(r.pdf, [&] {
      ui::Script s;
      s.expectMessage("Error: (no such table: ARINVREC (90)) attempting to access a record from the ARInv file.  "
                      "Returning to previous window.",
                      "Record Retrieval Error")
          .answer(1);
      ui::runWithScript(s, r.run);
    });
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "no report as if complete";
  }
}

TEST_F(ReportWalks, ACancelMidwayStopsTheWalkAndJoinsItsThread) {
  // A thousand customers with an invoice each: five batches of the history report.
  company.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO \"ARCUST\" (\"CustomerID\", \"CustomerName\", \"Type\") "
      "SELECT i, 'Customer ' || i, 'O' FROM n");
  company.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO \"ARINV\" (\"InvoiceID\", \"CustomerID\", \"InvoiceNo\", \"Amount\", \"Posted\", \"PayStatusFlag\", "
      "\"FPPosted\", \"DueDate\", \"InvoiceDate\") "
      "SELECT i, i, 'N' || i, 100, 1, 'O', 12, " +
      std::to_string(today - 10) + ", " + std::to_string(today - 40) + " FROM n");
  const std::size_t before = threadCount();
  ReportFilter = std::to_string(format("H"));
  UNIVERSALREPORT = 0;
  GLO.PRINTPREVIEW = 0;
  ui::Script s;
  s.expectWindow("Printing Report").tick(2).key(ui::KEY::Esc);
  s.expectMessage("Are you sure you want to CANCEL this Report?", "Question").answer(1);
  ui::runWithScript(s, [] { PrintARHistory(); });
  UNIVERSALREPORT = 1;
  GLO.PRINTPREVIEW = 1;
  EXPECT_EQ(threadCount(), before);
}

// ---- Walks in parts over customer-id ranges ----

// Parts of `n` ranges of ten ids each, reading with this thread's connection's state where
// it can be shared (SQLite: each part's own).
ChunkPlan plan(std::size_t n, const std::string& snapshot = {}) {
  ChunkPlan p;
  p.snapshot = snapshot;
  for (std::size_t i = 0; i < n; ++i) p.ranges.emplace_back(static_cast<Long>(i * 10), static_cast<Long>(i * 10 + 9));
  return p;
}

TEST_F(ReportWalks, PartsOfAWalkAreGivenInOrderEachOnItsOwnThreadAndConnection) {
  const std::thread::id me = std::this_thread::get_id();
  const std::size_t before = threadCount();
  std::mutex m;
  std::set<std::thread::id> threads;
  std::set<db::Connection*> connections;
  std::vector<int> got;
  ChunkedWalk<int> walk;
  // Later parts give fast and the first slowly: their items wait, the order holds.
  const bool ok = walk.run(
      plan(7),
      [&](std::optional<CustomerIds> range, const std::function<void(int&&)>& give) {
        {
          std::lock_guard lock(m);
          threads.insert(std::this_thread::get_id());
          connections.insert(db::connection());
        }
        EXPECT_TRUE(db::connection()->inSnapshot());
        for (Long id = range->first; id <= range->second; ++id) {
          if (range->first == 0) std::this_thread::yield();
          give(int(id));
        }
        return true;
      },
      [&](int&& i) { got.push_back(i); });
  ASSERT_TRUE(ok) << ERROR();
  ASSERT_EQ(got.size(), 70u);
  for (int i = 0; i < 70; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(threads.count(me), 0u);
  EXPECT_GE(threads.size(), 2u);
  EXPECT_EQ(connections.count(db::connection()), 0u) << "no part reads on the reader's connection";
  EXPECT_EQ(threadCount(), before);
}

// A part ahead of the reader holds a bounded weight of items and then waits for its turn:
// what waits in memory does not grow with a part's size, and the order still holds. The
// first part gives slowly, so without the bound every later part would wait in full.
TEST_F(ReportWalks, APartAheadOfTheReaderWaitsOnceItHoldsItsBound) {
  struct Case {
    const char* name;
    std::size_t bound;
    std::function<std::size_t(const int&)> weight;
    std::size_t most;  // of the later parts, waiting at most: three parts, each its bound and two batches
  };
  const Case cases[] = {{"items of one each", 50, {}, 3 * (50 + 2 * 64)},
                        {"items of ten each", 500, [](const int&) { return std::size_t{10}; }, 3 * (50 + 2 * 64)}};
  const std::size_t before = threadCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the later parts are counted: the reader's own part is unbounded by design, and on a
    // starved reader it may pile up any number of items.
    std::atomic<std::size_t> laterGiven{0}, taken{0}, most{0};
    std::vector<int> got;
    ChunkedWalk<int> walk(c.bound, c.weight);
    const bool ok = walk.run(
        plan(4),
        [&](std::optional<CustomerIds> range, const std::function<void(int&&)>& give) {
          for (Long id = range->first; id <= range->second; ++id)
            for (int k = 0; k < 200; ++k) {
              if (range->first == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
              } else {
                // Counted while the reader is still in the slow first part, so none of the
                // later parts' items has been taken: all of them given so far wait.
                const std::size_t waiting = ++laterGiven;
                for (std::size_t m = most.load(); taken.load() < 2000 && waiting > m && !most.compare_exchange_weak(m, waiting);) {
                }
              }
              give(int(id * 1000 + k));
            }
          return true;
        },
        [&](int&& i) {
          ++taken;
          got.push_back(i);
        });
    ASSERT_TRUE(ok) << ERROR();
    ASSERT_EQ(got.size(), 40u * 200u);
    for (std::size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], static_cast<int>((i / 200) * 1000 + i % 200)) << "at " << i;
    EXPECT_LE(most.load(), c.most) << "of the 6,000 items of the three later parts, few wait";
    EXPECT_GT(most.load(), 0u);
    EXPECT_EQ(threadCount(), before);
  }
}

TEST_F(ReportWalks, TheFirstPartToFailEndsTheWalkWithItsErrorAndEveryThreadJoined) {
  struct Case {
    const char* name;
    std::size_t failing;  // the part that fails
    int code;             // the error carried over; 0: it throws
    const char* file;
  };
  const Case cases[] = {{"the first part's file error", 0, Err::FileNotOpen, "ARCUST"},
                        {"a later part's file error", 5, Err::FileNotOpen, "ARINV"},
                        {"a part's query", 3, Err::DriverError, ""},
                        {"an exception in the last part", 6, 0, ""}};
  const std::size_t before = threadCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearError();
    std::atomic<int> given{0};
    ChunkedWalk<int> walk;
    auto part = [&](std::optional<CustomerIds> range, const std::function<void(int&&)>& give) -> bool {
      const std::size_t i = static_cast<std::size_t>(range->first / 10);
      for (int k = 0; k < 3; ++k) give(int(k));
      if (i != c.failing) {
        for (int k = 0; k < 200; ++k) give(int(k));
        return true;
      }
      if (c.code == 0) throw std::runtime_error("the part broke");
      if (c.code == Err::DriverError) {
        db::Statement st = db::connection()->prepare("SELECT \"Nothing\" FROM \"NoSuchTable\"");
        return static_cast<bool>(st) && st.step() != db::Step::Failed;
      }
      setError(c.code, "", c.file);
      return false;
    };
    bool ok = true;
    try {
      ok = walk.run(plan(7), part, [&](int&&) { ++given; });
      EXPECT_FALSE(ok);
      EXPECT_EQ(ERRORCODE(), c.code);
      EXPECT_EQ(ERRORFILE(), c.file);
      if (c.code == Err::DriverError) {
        EXPECT_NE(ERROR().find("NoSuchTable"), std::string::npos) << ERROR();
      }
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(c.code, 0);
      EXPECT_STREQ(e.what(), "the part broke");
    }
    EXPECT_LT(given.load(), 7 * 203) << "not every item of a failed walk is handed on";
    EXPECT_EQ(threadCount(), before) << "every part's thread is joined";
    clearError();
  }
}

TEST_F(ReportWalks, StoppingASplitWalkMidwayJoinsEveryPartsThread) {
  const std::size_t before = threadCount();
  std::atomic<int> unwound{0};
  struct Guard {
    std::atomic<int>& n;
    ~Guard() { ++n; }
  };
  int handled = 0;
  {
    Prefetch<int> p(20);
    p.start(
        [&](const Prefetch<int>::Give& give) {
          ChunkedWalk<int> walk;
          return walk.run(
              plan(8),
              [&](std::optional<CustomerIds>, const std::function<void(int&&)>& to) {
                Guard g{unwound};
                for (int i = 0; i < 200000; ++i) to(int(i));
                return true;
              },
              give);
        },
        [&](int&) { return ++handled > 0; }, true);
    for (int ticks = 0; handled < 100; ++ticks) {
      ASSERT_LT(ticks, 100000);
      ASSERT_TRUE(p.handle(static_cast<std::size_t>(100 - handled)));
    }
    EXPECT_EQ(handled, 100);
    p.stop();
    EXPECT_EQ(threadCount(), before) << "the walk and all its parts have ended once stop() returns";
    EXPECT_GE(unwound.load(), 1);
    EXPECT_LE(unwound.load(), static_cast<int>(analysis::kChunksAtOnce)) << "no part starts after the stop";
  }
  EXPECT_EQ(threadCount(), before);
}

// The same on a PostgreSQL server (a schema of their own on the server ctest starts).
class ReportWalksPostgres : public ReportWalks {
 protected:
  void SetUp() override {
    ReportWalks::SetUp();
    const char* base = std::getenv("CRV_PG_URL");
    ASSERT_TRUE(base && *base) << "CRV_PG_URL is not set: run through ctest, which starts the server";
    static int n = 0;
    schema_ = "walks_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    db::Error err;
    admin_ = db::Connection::open(base, &err);
    ASSERT_TRUE(admin_) << err.text;
    ASSERT_TRUE(admin_->exec("CREATE SCHEMA " + admin_->dialect().quote(schema_))) << admin_->lastError().detail;
    const std::string b = base;
    url_ = b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    db::closeConnection();
    db::setDatabase(url_);
    addAgingDays();
  }
  void TearDown() override {
    analysis::setCustomersPerChunk(0);
    db::closeConnection();
    db::setDatabase(company.url());
    if (admin_) admin_->exec("DROP SCHEMA " + admin_->dialect().quote(schema_) + " CASCADE");
    ReportWalks::TearDown();
  }
  std::unique_ptr<db::Connection> admin_;
  std::string schema_, url_;
};

void ReportWalks::splitWalksPrintWhatWholeWalksPrint() {
  biggerCompany();
  struct Case {
    const char* name;
    std::function<void()> fill;
    bool splitAging, splitOthers;  // the as-of and history walks know no job order
  };
  const Case cases[] = {
      {"by id", [] { ARL.PrintOrder = "I"; }, true, true},
      {"by id with the customers without documents", [] {
         ARL.PrintOrder = "I";
         ARL.CustomersWithNoInvoices = 1;
       }, true, true},
      {"by id within a customer range", [] {
         ARL.PrintOrder = "I";
         ARL.SelectedCustomers = 1;
         ARL.CustomerFrom = 23;
         ARL.CustomerTo = 160;
       }, true, true},
      {"by id, 31 to 60 days past due", [] {
         ARL.PrintOrder = "I";
         ARL.SelectedDates = 1;
         ARL.DateLimitType = "D";
         ARL.LabelFormat = "31-60";
       }, true, true},
      {"by id, job before customer", [] {
         ARL.PrintOrder = "I";
         ARL.SortDetailByJob = 2;
       }, false, true},
      {"by name", [] { ARL.PrintOrder = "N"; }, false, false},
  };
  const std::size_t before = threadCount();
  for (const Report& r : kReports)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.name) + ", " + c.name);
      const Long f = format(r.type, c.fill);
      analysis::setCustomersPerChunk(100000);  // one part: a whole walk
      const std::size_t parts = analysis::partsWalked();
      const std::string whole = run(r, f);
      EXPECT_EQ(analysis::partsWalked(), parts);
      EXPECT_NE(whole.find("Grand Totals"), std::string::npos) << whole;
      analysis::setCustomersPerChunk(3);
      const std::string split = run(r, f);
      EXPECT_EQ(analysis::partsWalked() > parts, r.type == std::string("A") ? c.splitAging : c.splitOthers);
      EXPECT_EQ(split, whole);
      EXPECT_EQ(threadCount(), before);
    }
}

// While another user writes, every part reads the state the walk began with: on SQLite the
// walk's snapshot is shared before its first read, and the write waits until the parts'
// workers have begun theirs.
void ReportWalks::thePartsReadOneStateWhileAnotherConnectionWrites(const std::string& url) {
  biggerCompany();
  std::unique_ptr<db::Connection> other = db::Connection::open(url);
  ASSERT_TRUE(other);
  db::Connection* mine = db::connection();
  ASSERT_NE(mine, nullptr);
  db::ReadSnapshot snap(mine);
  ASSERT_TRUE(snap.active());
  const std::string id = snap.share();
  ASSERT_FALSE(id.empty()) << mine->lastError().detail;
  const std::optional<std::int64_t> before = mine->queryInt("SELECT count(*) FROM \"ARINV\"");
  ASSERT_TRUE(before.has_value());
  std::atomic<std::int64_t> seen{0};
  std::atomic<bool> deleted{false};
  ChunkedWalk<int> walk;
  ChunkPlan p;
  p.snapshot = id;
  p.sharer = &snap;
  p.ranges = {{0, 60}, {61, 120}, {121, 1000}, {1001, 2000}, {2001, 3000}, {3001, 4000}};
  ASSERT_TRUE(walk.run(
      p,
      [&](std::optional<CustomerIds> range, const std::function<void(int&&)>& give) {
        const auto n = db::connection()->queryInt("SELECT count(*) FROM \"ARINV\" WHERE \"CustomerID\" BETWEEN ? AND ?",
                                                  {static_cast<std::int64_t>(range->first),
                                                   static_cast<std::int64_t>(range->second)});
        if (!n) return false;
        seen += *n;
        // The first part deletes the others' documents once it has read its own.
        if (range->first == 0) deleted = other->execute("DELETE FROM \"ARINV\" WHERE \"CustomerID\" > 60");
        give(0);
        return true;
      },
      [](int&&) {}))
      << ERROR();
  EXPECT_TRUE(deleted.load()) << other->lastError().detail;
  EXPECT_EQ(seen.load(), *before) << "the state the walk began with, not the other user's";
  EXPECT_LT(other->queryInt("SELECT count(*) FROM \"ARINV\"").value_or(-1), *before);
}

TEST_F(ReportWalks, SplitWalksPrintWhatWholeWalksPrint) { splitWalksPrintWhatWholeWalksPrint(); }
TEST_F(ReportWalksPostgres, SplitWalksPrintWhatWholeWalksPrint) { splitWalksPrintWhatWholeWalksPrint(); }
TEST_F(ReportWalks, ThePartsReadOneStateWhileAnotherConnectionWrites) {
  thePartsReadOneStateWhileAnotherConnectionWrites(company.url());
}
TEST_F(ReportWalksPostgres, ThePartsReadOneStateWhileAnotherConnectionWrites) {
  thePartsReadOneStateWhileAnotherConnectionWrites(url_);
}

}  // namespace
}  // namespace crv::ar
