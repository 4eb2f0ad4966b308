/*
 * Builds the company the billing tests run against and reads it back for their checks. The
 * constructor fills it with settings, customers, employees, an automatic billing job J100 and a
 * unit-price job U200. Rows are written by lambdas that set the suite's shared record buffers
 * (SYS, JCP, GLT and so on), and new record ids are picked up from those buffers afterwards.
 * Phases come before the cost codes assigned to them, because an assignment needs the phase's id.
 * The query methods go through base_ or, when a url was given, open their own connection to that
 * database.
 */
#include "billing/tests/billing_company.h"

#include <stdexcept>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ap/apbatch.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/prdetail.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/testing/ledgeryear.h"

namespace billtest {

using namespace crv;

// Pads the code to 10 characters, then adds the cost type and three blanks: "0100" with 'L' gives
// "0100", six blanks, "L", three blanks. A code longer than 10 would be cut, so the result keeps
// its 14 characters.
std::string code14(std::string_view code, char type) {
  std::string c(code);
  c.resize(10, ' ');
  return c + type + "   ";
}

namespace {

void addCostCode(const std::string& job, const std::string& code, char type, const std::string& description,
                 const std::string& unit, Long vendor = 0) {
  TestCompany::add(JCCOST, [&] {
    std::string j = job;
    j.resize(10, ' ');
    // The key is the job padded to 10 plus the 14-character code. addTransaction builds
    // SubsidiaryCode the same way, so the two must change together for a cost to find its row.
    JCC.RecordID = j + code14(code, type);
    JCC.JobID = job;
    JCC.CostCode = code14(code, type);
    JCC.CostType = std::string(1, type);
    JCC.Description = description;
    JCC.UnitName = unit;
    JCC.SubcontractVendor = vendor;
  });
}

// The caller's `set` runs last, after the common fields, so it can add to them or replace them.
// The result is the record id, not the phase number.
Long addPhase(const std::string& job, Long number, const std::string& description, const std::function<void()>& set) {
  TestCompany::add(JCPHASE, [&] {
    JCP.JobID = job;
    JCP.PhaseNumber = number;
    JCP.SortID = static_cast<UShort>(number);
    JCP.Description = description;
    set();
  });
  // The id is taken from the shared buffer right after the insert; adding another phase in between
  // would return that one's id.
  return JCP.RecordID;
}

// Ties a cost code to its phase by the phase's record id, so `phase` must be what addPhase
// returned and not 1 or 2.
void assign(const std::string& job, Long phase, const std::string& code, char type) {
  TestCompany::add(JCBILLCODE, [&] {
    JCB.JCPRecordID = phase;
    JCB.JobID = job;
    JCB.CostCode = code14(code, type);
  });
}

}  // namespace

// An empty url stays with the database of base_; otherwise the current connection is closed first
// and the suite is pointed at the given database before any row is added.
Company::Company(const std::string& url) : url_(url) {
  if (!url_.empty()) {
    db::closeConnection();
    db::setDatabase(url_);
  }
  // Today is fixed so that dates can be checked exactly: an invoice of March 15 to customer 1, due
  // in 30 days, falls due on April 14, 2026.
  setClockOverride(DATE(3, 15, 2026), 0);
  TestCompany::add(SYSTEMS, [] {
    SYS.CompanyName = "Test Contractors";
    SYS.ARAccount = "1200";
    SYS.CashAccount = "1000";
    SYS.DefaultIncomeAccount = "4000";
    SYS.SalesTaxAccount = "2200";
    SYS.NextARInvoice = 7001;
    SYS.AutoNumberARInvoices = 1;
    SYS.DefaultAPAccount1 = "2000";
    SYS.DefaultAPAccount2 = "5000";
  });
  if (!OPEN(GLMASTER) || !OPEN(GLFISCAL)) throw std::runtime_error("ledger");
  // A non-null result is the text of what failed and becomes the exception's message. The list
  // holds both income accounts the jobs use, 4000 and 4100.
  if (const char* failed = testing_ledger::addLedgerYear({"1000", "1200", "2200", "4000", "4100"}, 2026))
    throw std::runtime_error(failed);
  CLOSE(GLMASTER);
  CLOSE(GLFISCAL);
  TestCompany::add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FirstName = "Anna";
    USR.LastName = "Clerk";
    USR.CreateARInvoices = 1;
    USR.CreateAPInvoices = 1;
    USR.PostARInvoices = 1;
  });
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 1;
    ARC.CustomerName = "Harbor Developments";
    ARC.Active = 1;
    ARC.DueType = "N";
    ARC.DueDays = 30;
    ARC.DueTerms = "Net 30";
  });
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 2;
    ARC.CustomerName = "Lakeside Homes";
    ARC.Active = 1;
    ARC.DueType = "D";
    ARC.DueDays = 10;
    ARC.DueTerms = "10th Prox";
  });
  for (UShort id : {UShort(1), UShort(10)})
    TestCompany::add(ARBATCH, [&] {
      ARB.BatchID = id;
      ARB.Description = id == 1 ? "Billings" : "Later";
      ARB.SortID = id;
    });
  TestCompany::add(APBATCH, [] {
    APB.BatchID = 1;
    APB.Description = "Subcontracts";
  });
  TestCompany::add(PREMP, [] {
    PRE.EmployeeID = 7;
    PRE.FirstName = "Maria";
    PRE.LastName = "Lopez";
    PRE.FullName = "Lopez, Maria";
    PRE.JobTitle = "Carpenter";
    PRE.RegularRate = 60;
    PRE.OvertimeRate = 90;
  });
  TestCompany::add(PREMP, [] {
    PRE.EmployeeID = 8;
    PRE.FirstName = "Tom";
    PRE.LastName = "Baker";
    PRE.FullName = "Baker, Tom";
  });
  TestCompany::add(EQHEADER, [] {
    EQH.EquipmentID = "EX1";
    EQH.Description = "Excavator";
    EQH.ChargeRate = 150;
  });
  TestCompany::add(INMASTER, [] {
    INM.ItemID = "PIPE";
    INM.Description = "PVC pipe 4in";
  });
  TestCompany::add(INPRICE, [] {
    INP.ItemID = "PIPE";
    // The customers are given no price level, and the preview test reads level 0 as 1, so the
    // pipe's price has to sit at level 1 to be found.
    INP.Level = 1;
    INP.Price = Decimal::fromText("12.5");
  });

  // The automatic billing job.
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J100";
    JCH.JobName = "Harbor Office";
    // Type B puts J100 on the job selection list, which the tests expect to open with one row;
    // U200, of type U, appears when ?AutoOnly is unchecked.
    JCH.BillingType = "B";
    JCH.Active = 1;
    JCH.CustomerID = 1;
    JCH.CurrentContract = 20000;
    JCH.Billed = 5000;
    JCH.IncomeControl = "4000";
  });
  // The tests expect 2,210.00 from this phase: labor at charge rates 8 × 60 + 2 × 90 = 660,
  // equipment 3 × 150 = 450, and the subcontract at cost plus 10 %, 1,100. It names no income
  // account, so its line takes the job's 4000.
  const Long p1 = addPhase("J100", 1, "Labor and equipment", [] {
    JCP.LaborFlag = 5;
    JCP.EquipmentFlag = 5;
    JCP.SubcontractFlag = 1;
    JCP.SubcontractMarkup = 10;
  });
  // The tests expect 275.00 here: 10 pipes at the list price of 12.50 = 125, cleanup at quantity ×
  // 25 = 100, and burden at cost plus 2 per unit, 40 + 5 × 2 = 50.
  const Long p2 = addPhase("J100", 2, "Materials", [] {
    JCP.MaterialFlag = 4;
    JCP.GeneralFlag = 2;
    JCP.GeneralMarkup = 25;
    JCP.BurdenFlag = 3;
    JCP.BurdenMarkup = 2;
    JCP.IncomeAccount = "4100";
  });
  addCostCode("J100", "0100", 'L', "Framing labor", "HR");
  addCostCode("J100", "0200", 'E', "Site equipment", "HR");
  addCostCode("J100", "0300", 'S', "Roofing subcontract", "LS");
  addCostCode("J100", "0400", 'M', "Plumbing material", "EA");
  addCostCode("J100", "0500", 'G', "Cleanup", "HR");
  addCostCode("J100", "0600", 'B', "Labor burden", "HR");
  assign("J100", p1, "0100", 'L');
  assign("J100", p1, "0200", 'E');
  assign("J100", p1, "0300", 'S');
  assign("J100", p2, "0400", 'M');
  assign("J100", p2, "0500", 'G');
  assign("J100", p2, "0600", 'B');
  // These seven rows cost 1,910.00 and bill 2,485.00, the total most tests wait for in the billing
  // message; a changed quantity, amount or rate changes those texts too.
  addTransaction("J100", "0100", 'L', "P/R", 8, 320, "RH Framing", 7);
  // Apart from quantity and amount, this row differs from the one above just in its prefix, OT for
  // RH, and that is what gets it the overtime rate of 90.
  addTransaction("J100", "0100", 'L', "P/R", 2, 120, "OT Framing", 7);
  // The equipment id stands nowhere but in the description's parentheses, so rewording the text
  // would lose the link to EX1 and its rate.
  addTransaction("J100", "0200", 'E', "E/C", 3, 300, "Use Log (EX1) trenching", 7);
  addTransaction("J100", "0300", 'S', "A/P", 0, 1000, "Roof membrane");
  addTransaction("J100", "0400", 'M', "INV", 10, 80, "Item: PIPE, 10 lengths", 0, "PIPE");
  addTransaction("J100", "0500", 'G', "G/J", 4, 50, "Site cleanup");
  addTransaction("J100", "0600", 'B', "G/J", 5, 40, "Burden on framing");

  // The unit-price job.
  TestCompany::add(APVENDOR, [] {
    APV.VendorID = 30;
    APV.VendorName = "River Concrete";
    APV.Address = "12 Quarry Road";
    APV.City = "Riverton";
    APV.State = "OR";
    APV.Zip = "97001";
    APV.DueType = "N";
    APV.DueDays = 30;
    APV.RetentionPercent = 10;
  });
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "U200";
    JCH.JobName = "Bridge Deck";
    JCH.BillingType = "U";
    JCH.Active = 1;
    JCH.CustomerID = 1;
    // The contract equals the sum of the two phases: 100 × 50 + 1,000 × 2.50 = 7,500.
    JCH.CurrentContract = 7500;
    JCH.DefaultAIARetainage = 10;
    JCH.IncomeControl = "4100";
  });
  addPhase("U200", 1, "Concrete", [] {
    JCP.EstimatedQuantity = 100;
    JCP.UnitName = "CY";
    JCP.UnitPrice = 50;
    JCP.ContractAmount = 5000;
    // Must equal the code of the cost row added below, padding included, for phase and subcontract
    // to meet.
    JCP.PhaseCostCode = code14("0300", 'S');
  });
  addPhase("U200", 2, "Rebar", [] {
    JCP.EstimatedQuantity = 1000;
    JCP.UnitName = "LB";
    JCP.UnitPrice = Decimal::fromText("2.5");
    JCP.ContractAmount = 2500;
  });
  addCostCode("U200", "0300", 'S', "Deck concrete", "CY", 30);
  {
    // The subcontract's own price and retention.
    std::string key = "U200";
    // Rebuilds the key addCostCode stored. If the two differ in a single blank, the update finds
    // no row and the constructor throws.
    key.resize(10, ' ');
    key += code14("0300", 'S');
    if (!db::update(&JCCOST_Rec::KEYRECORDID, [&](JCCOST_Rec& k) { k.RecordID = key; },
                    [](JCCOST_Rec& c) {
                      // Price and retention differ on purpose from the phase's 50 and the vendor's
                      // 10 %, so a result shows which of them was used.
                      c.UnitPrice = 45;
                      c.RetentionPercent = 5;
                      return true;
                    }))
      throw std::runtime_error("cost code");
  }

  // Payroll time billable to customer 2.
  TestCompany::add(PRDETAIL, [] {
    PRDET.EmployeeID = 7;
    PRDET.TimesheetDate = DATE(3, 10, 2026);
    PRDET.CustomerID = 2;
    PRDET.RegularHours = 8;
    // 240 for 8 hours is 30 an hour, against Maria's charge rate of 60, which keeps pay and charge
    // apart in a result.
    PRDET.RegularPay = 240;
    PRDET.Billable = 1;
  });
  TestCompany::add(PRDETAIL, [] {
    PRDET.EmployeeID = 8;
    PRDET.TimesheetDate = DATE(3, 11, 2026);
    PRDET.CustomerID = 2;
    PRDET.RegularHours = 8;
    PRDET.RegularPay = 200;
    PRDET.Billable = 1;
  });
}

// The clock override outlives the object unless cleared, and later tests would still see March 15,
// 2026.
Company::~Company() { clearClockOverride(); }

// Quantity and amount are passed as positive numbers and `credit` gives the direction: the
// reversal test adds 2 hours as a credit and expects −120.00 at the rate of 60. Each row is dated
// March 5, 2026; a test that needs another date updates it by the returned id.
Long Company::addTransaction(std::string_view job, std::string_view code, char type, std::string_view journal,
                             const Decimal& quantity, const Decimal& amount, std::string_view description, Long employee,
                             std::string_view item, bool credit) {
  TestCompany::add(GLTRANS, [&] {
    std::string j(job);
    j.resize(10, ' ');
    GLT.FiscalPeriod = 3;
    GLT.JournalID = std::string(journal);
    GLT.TransDate = DATE(3, 5, 2026);
    GLT.SubsidiaryID = "J";
    GLT.SubsidiaryCode = j + code14(code, type);
    GLT.JobID = std::string(job);
    // Stored here without padding or type, unlike JCC.CostCode; the padded form goes into
    // SubsidiaryCode and CodeTypeGroup.
    GLT.CostCode = std::string(code);
    GLT.CostType = std::string(1, type);
    GLT.CodeTypeGroup = code14(code, type);
    GLT.Quantity = quantity;
    GLT.Amount = amount;
    GLT.DebitCredit = credit ? "C" : "D";
    GLT.Description = std::string(description);
    GLT.EmployeeID = employee;
    GLT.ItemID = std::string(item);
  });
  return GLT.RecordID;
}

// Reads into a record of its own, leaving the shared GLT buffer as it was, and throws when the id
// does not exist.
GLTRANS_Rec Company::transaction(Long recordId) const {
  GLTRANS_Rec g;
  CLEAR(g);
  if (!db::find(g, &GLTRANS_Rec::KEYRECORDID, [&](GLTRANS_Rec& k) { k.RecordID = recordId; }))
    throw std::runtime_error("transaction");
  return g;
}

// `where` is put into the SQL as it stands, so callers quote column names themselves. A query
// without a value gives −1, which cannot pass for a count of 0.
std::int64_t Company::count(std::string_view table, std::string_view where) const {
  if (url_.empty()) return base_.count(table, where);
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  if (!c) throw std::runtime_error(err.text);
  std::string sql = "SELECT count(*) FROM " + c->dialect().quote(std::string(table));
  if (!where.empty()) sql += " WHERE " + std::string(where);
  return c->queryInt(sql).value_or(-1);
}

// Fits two-place columns alone: 248500 read back becomes 2,485.00, while a column with other
// places would come out wrongly scaled. No matching rows add up to 0.
Decimal Company::sum(std::string_view table, std::string_view column, std::string_view where) const {
  // Amounts of two places are kept as whole cents, so the database's sum reads back exactly.
  const std::string expr = "COALESCE(SUM(\"" + std::string(column) + "\"), 0)";
  db::Error err;
  auto c = db::Connection::open(url_.empty() ? base_.url() : url_, &err);
  if (!c) throw std::runtime_error(err.text);
  std::string sql = "SELECT " + expr + " FROM " + c->dialect().quote(std::string(table));
  if (!where.empty()) sql += " WHERE " + std::string(where);
  return Decimal(c->queryInt(sql).value_or(0)) / Decimal(100);
}

// A connection that cannot be opened and a statement that fails both throw, with the SQL as the
// message, so a test does not go on with its setup half done.
void Company::exec(const std::string& sql) const {
  if (url_.empty()) return base_.exec(sql);
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  if (!c || !c->exec(sql)) throw std::runtime_error("exec: " + sql);
}

}  // namespace billtest
