/*
 * Builds the company the draw tests run against and gives them ways to change it and read it back.
 * The constructor chooses the database, pins the clock and then adds settings, ledger, customer,
 * batch, job, phases and change order; the destructor resets the clock and COSTCODELEN, which are
 * global and would otherwise reach later tests. Rows are added by filling the global record
 * buffers inside a callback to TestCompany::add, while job() and phase() read into records of
 * their own. Failed set-up steps, lookups and updates throw std::runtime_error. The PDF helpers
 * stand apart and follow the global PDFFILENAME.
 */
#include "draws/tests/draw_company.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <stdexcept>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/testing/ledgeryear.h"

namespace drawtest {

using namespace crv;

Company::Company(const std::string& url) : url_(url) {
  if (!url_.empty()) {
    // base_ is already built at this point, so an open connection is dropped before the switch and
    // the rows below go to url_.
    db::closeConnection();
    db::setDatabase(url_);
  }
  setClockOverride(DATE(3, 15, 2026), 0);
  TestCompany::add(SYSTEMS, [] {
    SYS.CompanyName = "Test Contractors";
    SYS.ARAccount = "1200";
    SYS.CashAccount = "1000";
    SYS.DefaultIncomeAccount = "4000";
    SYS.SalesTaxAccount = "2200";
    SYS.NextARInvoice = 5001;
    SYS.CostCodeDigits = 3;
  });
  COSTCODELEN = 3;
  if (!OPEN(GLMASTER) || !OPEN(GLFISCAL)) throw std::runtime_error("ledger");
  // Both ledger files must be open for this call. It answers null on success and otherwise the
  // text of what failed.
  if (const char* failed = testing_ledger::addLedgerYear({"1000", "1200", "2200", "4000", "4100"}, 2026))
    throw std::runtime_error(failed);
  CLOSE(GLMASTER);
  CLOSE(GLFISCAL);
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 1;
    ARC.CustomerName = "Harbor Developments";
    ARC.Active = 1;
    ARC.DueType = "N";
    ARC.DueDays = 30;
    ARC.DueTerms = "Net 30";
  });
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 1;
    ARB.Description = "Draw billings";
    ARB.UserID = "ABC";
    ARB.SortID = 1;
  });
  addJob("J1", "Harbor Office");
  TestCompany::add(JCPHASE, [] {
    JCP.JobID = "J1";
    JCP.PhaseNumber = 1;
    JCP.ShortPhaseNumber = 1;
    JCP.SortID = 1;
    JCP.Description = "Site work";
    JCP.ContractAmount = 1000;
    JCP.OriginalContractAmount = 1000;
    JCP.AIARetainage = 5;
  });
  TestCompany::add(JCPHASE, [] {
    JCP.JobID = "J1";
    JCP.PhaseNumber = 2;
    JCP.ShortPhaseNumber = 2;
    JCP.SortID = 2;
    JCP.Description = "Foundations";
    JCP.ContractAmount = 2000;
    JCP.OriginalContractAmount = 2000;
    JCP.PriorBilled = 2000;
    JCP.PriorRetainage = 100;
    // The figures agree with each other: 5 % of 2,000.00 is 100.00 retained, which leaves 1,900.00
    // due.
    JCP.PriorAmountDue = 1900;
    JCP.AIARetainage = 5;
  });
  TestCompany::add(FILES::JCCOH, [] {
    crv::JCCOH.JobID = "J1";
    crv::JCCOH.ChangeOrderID = "CO-1";
    crv::JCCOH.Status = "Approved";
    crv::JCCOH.Description = "Extra drainage along the north side of the lot";
    crv::JCCOH.ApprovedAmt = 500;
    crv::JCCOH.ApprovedDate = DATE(3, 2, 2026);
  });
}

Company::~Company() {
  COSTCODELEN = 0;
  clearClockOverride();
}

// Adds the billing code row and the job cost row that belongs to it. Both carry the code with its
// type appended, so code "100" of type 'L' is stored as "100L".
std::string Company::addCostCode(Long phaseRecord, std::string_view code, char type, const Decimal& costToDate,
                                 std::string_view job) const {
  const auto padded = [](std::string_view s, std::size_t n) {
    std::string out(s);
    // resize also cuts a text longer than n, so each part of the key keeps its fixed width.
    out.resize(n, ' ');
    return out;
  };
  const std::string full = std::string(code) + type;
  TestCompany::add(JCBILLCODE, [&] {
    JCB.JCPRecordID = phaseRecord;
    JCB.JobID = std::string(job);
    JCB.CostCode = full;
  });
  // Job and code take 10 characters each and the type one. "J1", "100" and 'L' give "J1" with 8
  // blanks, "100" with 7 blanks, then "L", 21 characters in all.
  std::string ledgerKey = padded(job, 10) + padded(code, 10) + type;
  TestCompany::add(JCCOST, [&] {
    JCC.RecordID = ledgerKey;
    JCC.JobID = std::string(job);
    JCC.CostCode = full;
    JCC.CostType = std::string(1, type);
    JCC.CostToDate = costToDate;
  });
  return ledgerKey;
}

std::string handedPdf(const std::string& name) {
  // A failed expectation marks the test as failed but does not stop it, so the lookup below still
  // runs.
  EXPECT_FALSE(std::filesystem::exists(crv::mapPath(crv::DATAPATH.clip() + "/" + name))) << "never in the data folder";
  const std::filesystem::path handed(crv::mapPath(crv::PDFFILENAME.clip()));
  return handed.filename() == name ? handed.string() : std::string();
}

void forgetHandedPdf() {
  if (!crv::PDFFILENAME.blank()) std::remove(crv::mapPath(crv::PDFFILENAME.clip()).c_str());
  crv::PDFFILENAME = "";
}

std::string pdfText(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  // A text file left by an earlier call is removed, so that old text cannot be taken for this
  // PDF's.
  std::remove(txt.c_str());
  if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "' 2>/dev/null").c_str()) != 0) return {};
  std::FILE* f = std::fopen(txt.c_str(), "rb");
  std::string out;
  if (!f) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  // Only blanks are squeezed. Line breaks stay, so a test can still tell the lines apart, and
  // "Total    500.00" becomes "Total 500.00".
  std::string squeezed;
  for (char ch : out)
    if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
  return squeezed;
}

// The condition is put into the statement as plain SQL, so it must suit the database in use. On a
// database given by url, -1 means the query yielded no number, which keeps it distinct from a
// count of 0.
std::int64_t Company::count(std::string_view table, std::string_view where) const {
  if (url_.empty()) return base_.count(table, where);
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  if (!c) throw std::runtime_error(err.text);
  std::string sql = "SELECT count(*) FROM " + c->dialect().quote(std::string(table));
  if (!where.empty()) sql += " WHERE " + std::string(where);
  return c->queryInt(sql).value_or(-1);
}

void Company::exec(const std::string& sql) const {
  if (url_.empty()) return base_.exec(sql);
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  if (!c || !c->exec(sql)) throw std::runtime_error("exec: " + sql);
}

void Company::addJob(std::string_view id, std::string_view name, char billingType) const {
  const std::string job(id), title(name);
  TestCompany::add(JCHEADER, [&] {
    JCH.JobID = job;
    JCH.JobName = title;
    JCH.BillingType = std::string(1, billingType);
    JCH.Active = 1;
    JCH.CustomerID = 1;
    // These totals fit J1: 1,000.00 and 2,000.00 of phases make 3,000.00, and the approved 500.00
    // brings it to 3,500.00. Other jobs added here get the same totals but no phases.
    JCH.OriginalContract = 3000;
    JCH.CurrentContract = 3500;
    JCH.Billed = 2000;
    JCH.Retained = 100;
    JCH.AppNo = "2";
    JCH.IncomeControl = "4000";
    JCH.DefaultAIARetainage = 5;
    JCH.AIAEndDate = DATE(3, 31, 2026);
  });
}

JCHEADER_Rec Company::job(std::string_view id) const {
  JCHEADER_Rec j;
  CLEAR(j);
  const std::string job(id);
  if (!db::find(j, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = job; })) throw std::runtime_error("job");
  return j;
}

// The filter repeats the key fields, so a phase number that does not exist throws instead of
// answering a neighbouring row. clip() drops the padding of the stored job before comparing.
JCPHASE_Rec Company::phase(Long number, std::string_view id) const {
  JCPHASE_Rec p;
  CLEAR(p);
  const std::string job(id);
  if (!db::first(p, &JCPHASE_Rec::KEYJOBPHASE,
                 [&](JCPHASE_Rec& k) {
                   k.JobID = job;
                   k.PhaseNumber = number;
                 },
                 [&](const JCPHASE_Rec& r) { return r.JobID.clip() == job && r.PhaseNumber == number; }))
    throw std::runtime_error("phase " + std::to_string(number));
  return p;
}

// Looks the phase up first and then updates it by RecordID, so a missing phase throws before
// `change` is called.
void Company::setPhase(Long number, const std::function<void(JCPHASE_Rec&)>& change, std::string_view id) const {
  const Long record = phase(number, id).RecordID;
  if (!db::update(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = record; },
                  [&](JCPHASE_Rec& p) {
                    change(p);
                    return true;
                  }))
    throw std::runtime_error("phase write");
}

void Company::setJob(const std::function<void(JCHEADER_Rec&)>& change, std::string_view id) const {
  const std::string job(id);
  if (!db::update(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = job; },
                  [&](JCHEADER_Rec& j) {
                    change(j);
                    return true;
                  }))
    throw std::runtime_error("job write");
}

Long Company::addPostedRetention(const Decimal& retention, std::string_view id) const {
  const std::string job(id);
  TestCompany::add(ARINV, [&] {
    ARI.CustomerID = 1;
    ARI.JobID = job;
    ARI.Type = 2;
    ARI.Amount = 2000;
    ARI.Retention = retention;
    ARI.InvoiceDate = DATE(2, 1, 2026);
  });
  // Read from the global ARI buffer, which still holds the invoice just added; a later add would
  // replace it.
  return ARI.InvoiceID;
}

}  // namespace drawtest
