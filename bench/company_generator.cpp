/*
 * Builds a repeatable company by filling each table's global record buffer (CLEAR, set the fields,
 * add through a bulk writer) inside one transaction. Customers go in first, then each customer's
 * invoices, lines, receipts and links, and last the jobs with their ledger transactions. Values
 * come from hashing row numbers, so no random state passes from one row to the next. Ids count up
 * from 1, which is why the tables must start empty. A failed add or finish ends the run with false
 * before the commit, and the caller's result is filled only after the commit succeeds.
 */
#include "bench/company_generator.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"

namespace crv::bench {

namespace {

// SplitMix64: a fixed sequence from a seed, the same on every machine.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

const char* const kFirst[] = {"Acme", "Baker", "Cedar", "Delta", "Eagle", "Falcon", "Granite", "Harbor", "Iron",
                              "Juniper", "Keystone", "Liberty", "Maple", "Northern", "Oak", "Pioneer", "Quarry",
                              "Ridge", "Summit", "Tri-County", "Union", "Valley", "Western", "Yellowstone", "Zenith",
                              "Blue Ridge", "Cascade", "Frontier", "Heritage", "Lakeside", "Prairie", "Riverside"};
const char* const kSecond[] = {"Builders", "Concrete", "Electric", "Excavating", "Framing", "Glass", "Heating",
                               "Landscaping", "Masonry", "Mechanical", "Paving", "Plumbing", "Roofing", "Steel",
                               "Supply", "Drywall", "Flooring", "Painting", "Welding", "Utilities"};
const char* const kSuffix[] = {"Inc", "LLC", "Co", "Corp", "Ltd", "& Sons", "Group", "Partners"};
const char* const kCity[] = {"Springfield", "Riverton", "Lakewood", "Fairview", "Madison", "Georgetown", "Salem",
                             "Franklin", "Clinton", "Greenville", "Bristol", "Dover", "Oxford", "Ashland"};
const char* const kState[] = {"OH", "PA", "NY", "TX", "CA", "WA", "OR", "CO", "IL", "MI", "GA", "FL"};

template <class T, std::size_t N>
const T& pick(const T (&list)[N], std::uint64_t r) {
  // The list's length is part of the result: adding a word to a list changes the picks for
  // existing seeds.
  return list[r % N];
}

// Gives 0.00 up to one cent below the limit, so money(r, 50000) ends at 499.99 and zero is
// possible. maxCents must be above zero, as it is the divisor.
Decimal money(std::uint64_t r, std::int64_t maxCents) {
  return Decimal::fromScaled(static_cast<__int128>(r % static_cast<std::uint64_t>(maxCents)), 2);
}

}  // namespace

std::string customerName(std::int64_t i, std::uint64_t seed) {
  // One hash feeds all the parts of the name; the shifts give the second word and the suffix other
  // bits than the first word uses. The sum is unsigned, so a large seed wraps around instead of
  // overflowing.
  const std::uint64_t r = mix(seed * 1000003 + static_cast<std::uint64_t>(i));
  // The number keeps names apart and makes every name unique.
  return std::string(pick(kFirst, r)) + " " + pick(kSecond, r >> 8) + " " + pick(kSuffix, r >> 16) + " " +
         std::to_string(r % 100000);
}

// Job 1 is "B100001". Ids stay seven characters long, and so sort as text in number order, up to
// job 899999.
std::string jobId(std::int64_t i) { return 'B' + std::to_string(100000 + i); }

namespace {

// A job cost code of 14 characters: the code padded to 10, the cost type, a blank group.
std::string code14(const std::string& code, char type) {
  std::string c = code;
  // resize also cuts a longer code, so the cost type always lands at offset 10: "0100", six
  // blanks, "L", three blanks.
  c.resize(10, ' ');
  return c + type + "   ";
}

// Writes the jobs with their phase, bill codes and cost records, then the transactions that refer
// to them. It runs inside the caller's transaction and only reports failure; undoing the rows is
// left to the caller.
bool jobCosts(const CompanyShape& shape, Date today, GeneratedCompany& out) {
  using namespace crv::db;
  // 250 transactions make 2 jobs, and fewer than 100 still make one, which keeps the modulo by
  // jobs below valid.
  const std::int64_t jobs = std::max<std::int64_t>(1, shape.jobCostTransactions / 100);
  BulkWriter headers(JCHEADER, 200), phases(JCPHASE, 200), codes(JCBILLCODE, 200), costs(JCCOST, 200),
      transactions(GLTRANS, 500);
  std::int64_t recordId = 0;
  for (std::int64_t j = 1; j <= jobs; ++j) {
    const std::string id = jobId(j);
    std::string padded = id;
    padded.resize(10, ' ');
    CLEAR(JCH);
    JCH.RecordID = static_cast<Long>(j);
    JCH.JobID = id;
    JCH.JobName = "Service job " + std::to_string(j);
    JCH.BillingType = "B";
    JCH.Active = 1;
    // Customers are reused in turn: with 10 customers, job 11 belongs to customer 1. The automatic
    // billing benchmark repeats this formula when it lists the jobs to bill, so both must change
    // together.
    JCH.CustomerID = static_cast<Long>(1 + (j - 1) % std::max<std::int64_t>(1, shape.customers));
    JCH.IncomeControl = "4000";
    if (!headers.add()) return false;
    CLEAR(JCP);
    JCP.RecordID = static_cast<Long>(j);
    JCP.JobID = id;
    JCP.PhaseNumber = 1;
    JCP.SortID = 1;
    JCP.Description = "Time and materials";
    JCP.LaborFlag = 1;
    // The raw side of the automatic billing benchmark has this 15 % and the 12.50 below as
    // constants of its own. A change here alone would make the two sides bill different amounts.
    JCP.LaborMarkup = 15;
    JCP.MaterialFlag = 2;
    JCP.MaterialMarkup = Decimal::fromText("12.5");
    if (!phases.add()) return false;
    for (char type : {'L', 'M'}) {
      CLEAR(JCB);
      // Two ids per job without overlap: job 1 takes 2 and 3, job 2 takes 4 and 5.
      JCB.RecordID = static_cast<Long>(j * 2 + (type == 'M' ? 1 : 0));
      JCB.JCPRecordID = static_cast<Long>(j);
      JCB.JobID = id;
      JCB.CostCode = code14("0100", type);
      if (!codes.add()) return false;
      CLEAR(JCC);
      // This 24-character key is the same text that the transactions below carry as
      // SubsidiaryCode, so padding and code layout must match in both places.
      JCC.RecordID = padded + code14("0100", type);
      JCC.JobID = id;
      JCC.CostCode = code14("0100", type);
      JCC.CostType = std::string(1, type);
      JCC.Description = type == 'L' ? "Labor" : "Material";
      JCC.UnitName = type == 'L' ? "HR" : "EA";
      if (!costs.add()) return false;
    }
    ++out.jobs;
  }
  for (std::int64_t i = 1; i <= shape.jobCostTransactions; ++i) {
    const std::uint64_t r = mix(shape.seed * 31 + static_cast<std::uint64_t>(i));
    // Deals the transactions out in turn, so one job's rows lie scattered through the table: with
    // 2 jobs, transactions 1, 3 and 5 go to job 1.
    const std::int64_t j = 1 + (i - 1) % jobs;
    const char type = (r & 1) ? 'M' : 'L';
    std::string padded = jobId(j);
    padded.resize(10, ' ');
    CLEAR(GLT);
    GLT.RecordID = static_cast<Long>(++recordId);
    GLT.FiscalPeriod = 1 + static_cast<int>((r >> 4) % 12);
    GLT.JournalID = type == 'L' ? "P/R" : "G/J";
    // Falls on the fixed day or up to 29 days before it. The fiscal period above is drawn
    // separately and does not follow from this date.
    GLT.TransDate = today - static_cast<std::int32_t>((r >> 8) % 30);
    GLT.SubsidiaryID = "J";
    GLT.SubsidiaryCode = padded + code14("0100", type);
    GLT.JobID = jobId(j);
    GLT.CostCode = "0100";
    GLT.CostType = std::string(1, type);
    GLT.CodeTypeGroup = code14("0100", type);
    GLT.Quantity = Decimal(static_cast<long>(1 + (r >> 12) % 8));
    GLT.Amount = money(r >> 16, 50000);
    GLT.DebitCredit = "D";
    GLT.Description = type == 'L' ? "RH Labor" : "Material";
    if (!transactions.add()) return false;
    ++out.transactions;
  }
  // Each writer must be finished before the caller commits; the first one to fail stops the chain
  // and makes the whole result false.
  return headers.finish() && phases.finish() && codes.finish() && costs.finish() && transactions.finish();
}

}  // namespace

bool generateCompany(const CompanyShape& shape, GeneratedCompany* result) {
  using namespace crv::db;
  const auto started = std::chrono::steady_clock::now();
  GeneratedCompany out;
  // A million rows go into indexes in no particular order: SQLite gets a page cache that
  // holds them (256 MB) for this connection while it writes, and the program's own size
  // again afterwards, so whatever runs next on the connection is measured as the program runs.
  std::optional<std::int64_t> cacheSize;
  Connection* sqlite = connection();
  // A null pointer from here on means "not SQLite" and turns off both the cache change and its
  // restoring.
  if (sqlite && sqlite->engine() != Engine::SQLite) sqlite = nullptr;
  if (sqlite) {
    cacheSize = sqlite->queryInt("PRAGMA cache_size");
    // SQLite reads a negative cache size as KiB, so 262144 KiB is the 256 MB; a positive number
    // would count pages.
    sqlite->exec("PRAGMA cache_size = -262144");
  }
  // A destructor does the restoring so that it happens on every return path. As it is declared
  // before the transaction, it is destroyed after it, and the large cache stays in place through
  // the commit or rollback.
  struct RestoreCache {
    Connection* c;
    std::optional<std::int64_t> size;
    ~RestoreCache() {
      if (c && size) c->exec("PRAGMA cache_size = " + std::to_string(*size));
    }
  } restore{sqlite, cacheSize};
  const SearchIndexesAside aside(ARCUST, shape.customers);
  Transaction t({ARCUST, ARINV, ARDETAIL, ARRCPT, ARINVREC, JCHEADER, JCPHASE, JCBILLCODE, JCCOST, GLTRANS}, 60);
  if (!t) return false;
  // Leaving without commit() rolls back, keeping the reason in the error state.
  auto fail = [] { return false; };
  const Date today = 80000;  // a fixed day, so the data never depends on the clock
  {
    BulkWriter customers(ARCUST, 200);
    for (std::int64_t i = 1; i <= shape.customers; ++i) {
      const std::uint64_t r = mix(shape.seed ^ (static_cast<std::uint64_t>(i) * 0x100000001B3ULL));
      CLEAR(ARC);
      ARC.CustomerID = static_cast<Long>(i);
      ARC.CustomerName = customerName(i, shape.seed);
      ARC.Address = std::to_string(100 + r % 9900) + " Main St";
      ARC.City = pick(kCity, r >> 4);
      ARC.State = pick(kState, r >> 12);
      ARC.Zip = std::to_string(10000 + (r >> 20) % 89999);
      ARC.Phone = "555-" + std::to_string(1000 + (r >> 24) % 9000);
      ARC.Email = "ar" + std::to_string(i) + "@example.com";
      ARC.Type = "C";
      // The hash gives a fraction from 0.0000 to 0.9999. A share of 0.1 marks the values below
      // 0.1000 inactive, 0 marks nobody and 1 marks everybody.
      ARC.Active = static_cast<double>((r >> 32) % 10000) / 10000.0 < shape.inactiveShare ? 0 : 1;
      // Drawn on its own; it is not the sum of the invoices written later.
      ARC.CurrentBalance = money(r >> 7, 5000000);
      ARC.CreditLimit = money(r >> 9, 10000000);
      ARC.DueTerms = "Net 30";
      ARC.DueDays = 30;
      ARC.PrintStatements = 1;
      if (!customers.add()) return fail();
      ++out.customers;
    }
    if (!customers.finish()) return fail();
  }
  {
    BulkWriter invoices(ARINV, 200), lines(ARDETAIL, 200), receipts(ARRCPT, 200), links(ARINVREC, 200);
    std::int64_t invoiceId = 0, detailId = 0, receiptNo = 0, linkId = 0;
    for (std::int64_t c = 1; c <= shape.invoiceCustomers && c <= shape.customers; ++c) {
      std::int64_t firstInvoice = 0;
      Decimal firstAmount;
      // With spread receipts a customer's invoices are held until its receipts are known, so
      // a paid invoice is written with what it received.
      std::vector<ARINV_Rec> held;
      for (int k = 0; k < shape.invoicesPerCustomer; ++k) {
        // invoiceId + 1 is the id this invoice is about to get, as the counter only moves two
        // lines below.
        const std::uint64_t r = mix(shape.seed + static_cast<std::uint64_t>(invoiceId + 1) * 7919);
        CLEAR(ARI);
        ARI.InvoiceID = static_cast<Long>(++invoiceId);
        ARI.CustomerID = static_cast<Long>(c);
        ARI.InvoiceNo = 'I' + std::to_string(100000 + invoiceId);
        ARI.InvoiceDate = today - static_cast<std::int32_t>(r % 720);
        ARI.DueDate = ARI.InvoiceDate + 30;
        ARI.Terms = "Net 30";
        ARI.Posted = 1;
        ARI.PayStatusFlag = "O";
        ARI.Description = "Work at site " + std::to_string(r % 1000);
        if (shape.spreadReceipts) {
          ARI.FPPosted = static_cast<Short>(1 + (r >> 10) % 24);
          // Period and label come from the same bits and so agree: a remainder of 13 gives period
          // 14 and the label "2/25", the second month of the second year.
          ARI.FPPostedLabel = std::to_string(1 + (r >> 10) % 12) + '/' + std::to_string(24 + (r >> 10) % 24 / 12);
          ARI.JobID = (r >> 14) % 3 == 0 ? 'J' + std::to_string(1000 + c % 400) : "";
          ARI.Type = static_cast<Byte>((r >> 18) % 10 == 0 ? 2 : 0);
        }
        Decimal total;
        for (int l = 0; l < shape.linesPerInvoice; ++l) {
          const std::uint64_t q = mix(r + static_cast<std::uint64_t>(l) + 1);
          CLEAR(ARD);
          ARD.DetailID = static_cast<Long>(++detailId);
          ARD.InvoiceID = ARI.InvoiceID;
          ARD.SequenceNo = l + 1;
          ARD.ItemID = "ITEM" + std::to_string(q % 500);
          ARD.Description = "Materials and labor " + std::to_string(q % 97);
          // A whole quantity from 1 to 40 held at four decimals, with a price from 1.00 to 500.99.
          // The product therefore never has a fraction of a cent: 3 times 12.50 is 37.50.
          ARD.Quantity = Decimal::fromScaled(static_cast<__int128>(1 + q % 40) * 10000, 4);
          ARD.UnitPrice = Decimal::fromScaled(static_cast<__int128>(100 + (q >> 8) % 50000), 2);
          ARD.Amount = static_cast<Decimal>(ARD.Quantity) * static_cast<Decimal>(ARD.UnitPrice);
          ARD.Taxable = 1;
          ARD.Date = ARI.InvoiceDate;
          total += ARD.Amount;
          if (!lines.add()) return fail();
          ++out.lines;
        }
        ARI.Amount = total;
        ARI.PreTaxAmount = total;
        if (shape.spreadReceipts) {
          if (ARI.Type == 2) ARI.Retention = (total / Decimal(10)).rounded(2);
          if ((r >> 22) % 7 == 0) ARI.Discount = (total / Decimal(50)).rounded(2);
          // Stores a copy, because the next invoice clears and refills ARI.
          held.push_back(ARI);
        } else {
          if (!invoices.add()) return fail();
          ++out.invoices;
        }
        if (k == 0) {
          firstInvoice = invoiceId;
          firstAmount = total;
        }
      }
      // firstInvoice is still 0 when the customer got no invoices. The loop is then skipped, which
      // also keeps the modulo by held.size() from dividing by zero.
      for (int p = 0; p < shape.receiptsPerCustomer && firstInvoice != 0; ++p) {
        // Points into held, which must not grow inside this loop or the pointer would dangle. With
        // 3 invoices, receipt 3 comes back to the first one.
        ARINV_Rec* paid = shape.spreadReceipts ? &held[static_cast<std::size_t>(p) % held.size()] : nullptr;
        CLEAR(ARR);
        ARR.ReceiptNumber = static_cast<Long>(++receiptNo);
        ARR.CustomerID = static_cast<Long>(c);
        ARR.ReceiptDate = today - static_cast<std::int32_t>(mix(receiptNo) % (shape.spreadReceipts ? 700 : 60));
        ARR.CheckNumber = std::to_string(1000 + receiptNo);
        ARR.Posted = 1;
        Decimal applied;
        if (paid) {
          // Retention stays owed and is left out. Take 3 invoices, the second for 300.00 with
          // 30.00 retention: receipt 1 pays a third of the open 270.00, which is 90.00. Receipt 4
          // returns to it, pays the remaining 180.00 and, being a fifth receipt, is written for
          // 305.00 with 125.00 unapplied.
          const Decimal open = Decimal(paid->Amount) - Decimal(paid->Retention) - Decimal(paid->AmountReconciled);
          const bool full = p % 2 == 0;
          applied = full ? open : (open / Decimal(3)).rounded(2);
          ARR.Amount = p % 5 == 4 ? applied + Decimal(125) : applied;
          ARR.FPPosted = paid->FPPosted;
          ARR.JobID = paid->JobID;
          paid->AmountReconciled = Decimal(paid->AmountReconciled) + applied;
          // An invoice with retention or a discount keeps its "O" mark even when a receipt covers
          // all that was open.
          if (full && Decimal(paid->Retention).isZero() && Decimal(paid->Discount).isZero()) {
            paid->PayStatusFlag = "P";
            paid->PaidDate = ARR.ReceiptDate;
          }
        } else {
          // The first receipt pays half of the first invoice, the second a third, and so on. That
          // invoice was already handed to its writer, so its reconciled amount is not updated
          // here.
          ARR.Amount = (firstAmount / Decimal(2 + p)).rounded(2);
          applied = ARR.Amount;
        }
        if (!receipts.add()) return fail();
        ++out.receipts;
        // A receipt that comes back to an invoice with nothing left open applies zero; it stays in
        // the receipts but gets no link.
        if (applied.isZero()) continue;
        CLEAR(ARIR);
        ARIR.RecordID = static_cast<Long>(++linkId);
        ARIR.ReceiptNumber = ARR.ReceiptNumber;
        ARIR.InvoiceID = paid ? paid->InvoiceID : static_cast<Long>(firstInvoice);
        ARIR.CustomerID = ARR.CustomerID;
        ARIR.AmountReceived = applied;
        ARIR.JobID = ARR.JobID;
        if (!links.add()) return fail();
        ++out.links;
      }
      // Only now are the reconciled amounts and paid marks final. add() takes the row from the
      // global buffer, hence the copy into ARI. Without spread receipts held is empty and nothing
      // happens here.
      for (const ARINV_Rec& inv : held) {
        ARI = inv;
        if (!invoices.add()) return fail();
        ++out.invoices;
      }
    }
    if (!invoices.finish() || !lines.finish() || !receipts.finish() || !links.finish()) return fail();
  }
  if (shape.jobCostTransactions > 0 && !jobCosts(shape, today, out)) return fail();
  if (!t.commit()) return false;
  // The time covers the commit, but not the cache restoring, which runs as the function returns.
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (result) *result = out;
  return true;
}

}  // namespace crv::bench
