/*
 * Creates a job from the order data held in ORDMOD, through a window where the user can adjust it
 * first. SetUp proposes the job id, name, customer and contract amount, and the accept handlers
 * check the id and customer as they are entered. Proceed then writes the company's job counter,
 * the optional budget lines and the job header, in that order, because the company record read in
 * the first step supplies accounts and defaults to the other two. The caller learns the outcome
 * from GLOBALRESPONSE.
 */
#include <string>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// Forces a value to exactly `width` characters: padded("AB", 4) gives "AB" and two spaces, while
// padded("ABCDE", 4) gives "ABCD". Key segments built this way keep fixed positions.
std::string padded(const std::string& s, std::size_t width) {
  std::string out = s.substr(0, std::min(s.size(), width));
  out.resize(width, ' ');
  return out;
}

// The account a budget line of cost type `type` (L, M, S, E, G, B) posts to: the cost code's
// own for that type, else the company's account of costs of that type on open jobs.
std::string costAccount(const JCCODE_Rec& code, const SYSTEMS_Rec& company, const std::string& type) {
  struct Pair {
    const char* type;
    std::string own, company;
  };
  // clip() turns a blank account field into an empty string, which is what the fallback test below
  // relies on.
  const Pair pairs[] = {{"L", code.LaborAccount.clip(), company.LaborCostsOnOpenJobs.clip()},
                        {"M", code.MaterialAccount.clip(), company.MaterialCostsOnOpenJobs.clip()},
                        {"S", code.SubcontractAccount.clip(), company.SubcontractCostsOnOpenJobs.clip()},
                        {"E", code.EquipmentAccount.clip(), company.EquipmentCostsOnOpenJobs.clip()},
                        {"G", code.GeneralAccount.clip(), company.GeneralCostsOnOpenJobs.clip()},
                        {"B", code.BurdenAccount.clip(), company.BurdenCostsOnOpenJobs.clip()}};
  // With type "M" and no MaterialAccount on the cost code, the result is the company's
  // MaterialCostsOnOpenJobs.
  for (const Pair& p : pairs)
    if (type == p.type) return p.own.empty() ? p.company : p.own;
  // A type outside the six yields an empty account, not an error, so the budget line is still
  // written.
  return {};
}

// Members are constructed in declaration order: QuickWindow must stay above ThisWindow, whose
// constructor takes it. The entry fields hold the values that the controls show and proceed()
// stores.
class JobWindow {
 public:
  JobWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 280, 150).icon("so.ico");
    Control& g = w.group("?Header", "Job Header Information").at(4, 4, 272, 76);
    w.within(g, [&] {
      w.string("?Hint", "Please provide a Job ID and Job Name for the new job.").at(8, 14);
      w.prompt("?JCH:JobID:Prompt", "Job ID").at(8, 28);
      w.entry("?JCH:JobID", JobID, "@s10").at(80, 28, 50, 10).upr();
      w.prompt("?JCH:JobName:Prompt", "Job Name").at(8, 40);
      w.entry("?JCH:JobName", JobName, "@s50").at(80, 40, 180, 10);
      w.prompt("?JCH:CustomerID:Prompt", "Customer").at(8, 52);
      w.entry("?JCH:CustomerID", CustomerID, "@n_6b").at(80, 52, 30, 10).right();
      w.string("?ARC:CustomerName", CustomerName, "@s50").at(114, 52, 150, 10);
      w.prompt("?JCH:CurrentContract:Prompt", "Contract Amount").at(8, 64);
      w.entry("?JCH:CurrentContract", Contract, "@n-15.2").at(80, 64, 60, 10).right();
    });
    Control& o = w.option("?BudgetOption", "Budget Line Item Creation", BudgetOption).at(4, 84, 272, 40);
    w.within(o, [&] {
      w.radio("?NoBudget", "Do not create Bugdet Line Items", 0).at(8, 92);
      w.radio("?ZeroBudget", "Create Budget Line Items with $0.00 budget amounts", 1).at(8, 102);
      w.radio("?AmountBudget", "Create Budget Line Items with entered line item amounts", 2).at(8, 112);
    });
    w.button("?Proceed", "&Proceed").at(160, 130, 50, 14).def();
    w.button("?Cancel", "&Cancel").at(214, 130, 50, 14);
  }

  // Hands the result to the caller: RequestCompleted once proceed() has committed a job,
  // RequestCancelled from the Cancel button.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Looks up the name for the current CustomerID. The name is cleared first, so a zero or unknown
  // id shows a blank instead of the previous customer's name.
  void showCustomer() {
    CustomerName = "";
    ARCUST_Rec c;
    const Long id = CustomerID;
    if (id != 0 && db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; }))
      CustomerName = c.CustomerName;
    DISPLAY();
  }

  // The job, its budget lines and the advance of the company's next job id are one
  // transaction: nothing is reported created that was not written.
  Level proceed() {
    ThisWindow.Update();
    if (JobID.blank()) return SELECT("?JCH:JobID"), Level::Notify;
    if (JobName.blank()) return SELECT("?JCH:JobName"), Level::Notify;
    // The clipped id is taken once and used for the duplicate check, the counter comparison and
    // both tables, so they all see the same text.
    const std::string id = JobID.clip();
    if (db::exists(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; })) {
      MESSAGE("Job " + id + " already exists. Please enter a different Job ID.", "Duplicate Job Number",
              ICON::Information);
      JobID = "";
      DISPLAY();
      SELECT("?JCH:JobID");
      return Level::Notify;
    }
    db::Transaction t({JCHEADER, JCCOST, SYSTEMS});
    std::string error;
    bool stopped = false;
    // Shared exit for errors inside the transaction. The rollback comes before the message, so the
    // transaction does not stay open while the user reads it. No response is set, so the user can
    // correct the entries and proceed again.
    auto fail = [&](const std::string& e) {
      t.rollback();
      MESSAGE(e + "|The job was not created.", "Job Not Created", ICON::Exclamation);
      return Level::Notify;
    };
    if (!t) return fail(std::string(ERROR()));
    // The id shown when the window opened is the company's next one: it advances now, when
    // the job takes it. An id typed over it leaves the counter alone.
    SYSTEMS_Rec company;
    db::Read r = db::updateEach(
        &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; },
        [&](SYSTEMS_Rec& s) {
          // Copied before the early return below, because the accounts and defaults are needed
          // even when the counter stays as it is.
          company = s;
          if (s.JobNumberStep == 0 || s.NextJobID.clip() != id) return false;
          const std::string next = nextJobId(id, s.JobNumberStep, JOBIDLEN ? JOBIDLEN : 10);
          // An empty result means no further id fits the length. The blank is stored as the next
          // id, and the flag holds the warning back until the job is committed.
          stopped = next.empty();
          s.NextJobID = next;
          return true;
        });
    if (r.failed()) return fail(r.error + " Saving Systems");
    // Option 0 skips the lines altogether. For a queue entry budgeted at 500.00, option 1 stores 0
    // and option 2 stores 500.00.
    if (BudgetOption != 0) {
      for (const JobCostEntry& q : ORDMOD.JobCostQueue) {
        JCCODE_Rec code;
        // A cost code that is not on file does not stop the job: its line is added without
        // description or account.
        const bool known = static_cast<bool>(
            db::find(code, &JCCODE_Rec::KEYCOSTCODE, [&](JCCODE_Rec& k) { k.CostCode = q.QCOSTCODE.clip(); }));
        JCCOST_Rec c;
        // The key is 10 + 10 + 1 + 3 = 24 characters: job, cost code, cost type, group code.
        // Without the padding, job "12" with code "3" would give the same text as job "1" with
        // code "23".
        c.RecordID = padded(id, 10) + padded(q.QCOSTCODE.clip(), 10) + padded(q.QCOSTTYPE.clip(), 1) +
                     padded(q.QGROUPCODE.clip(), 3);
        c.JobID = id;
        c.CostCode = q.QCOSTCODE;
        c.CostType = q.QCOSTTYPE;
        c.SubsidiaryCode = q.QGROUPCODE;
        if (known) {
          c.Description = code.Description;
          c.GLAccount = costAccount(code, company, q.QCOSTTYPE.clip());
        }
        c.EstimatedCost = BudgetOption == 2 ? Decimal(q.QBUDGETAMOUNT) : Decimal(0);
        r = db::add(c);
        if (r.failed()) return fail(r.error + " Inserting JCCost");
      }
    }
    // The header goes in after its budget lines; a failure here also rolls back those lines and
    // the counter.
    JCHEADER_Rec j;
    j.JobID = id;
    j.JobName = JobName;
    j.CustomerID = CustomerID;
    // Both contract amounts start equal, from the figure in the window, which the user may have
    // changed from the proposed total.
    j.CurrentContract = Decimal(Contract);
    j.OriginalContract = Decimal(Contract);
    j.PrintBonding = 1;
    j.Active = 1;
    j.CompletionStatus = "E";
    j.PayrollNumber = 1;
    j.CreationDate = TODAY();
    j.IncomeControl = company.JobIncomeOnOpenJobs;
    j.CertifiedJob = company.CertifiedJobDefault;
    r = db::add(j);
    if (r.failed()) return fail(r.error + " Inserting JCHeader");
    if (!t.commit()) return fail(std::string(ERROR()) + " Inserting JCHeader");
    MESSAGE("Job number " + id + " has successfully|been created.", "Job Created", ICON::Tick);
    // Shown only after the commit, since the job itself was created; just the numbering for later
    // jobs is affected.
    if (stopped)
      MESSAGE("The next job id cannot follow " + id + " within " + std::to_string(JOBIDLEN) +
                  " characters.|Automatic job numbering stops until the next job id is set in the company settings.",
              "Job Numbering", ICON::Exclamation);
    ThisWindow.SetResponse(RequestCompleted);
    return Level::Notify;
  }

  Str<10> JobID;
  Str<50> JobName;
  Long CustomerID = 0;
  Str<50> CustomerName;
  Dec<15, 2> Contract;
  Byte BudgetOption = 2;
  Window QuickWindow{"P116$QUICKWINDOW", "Create a New Job"};

  // Connects the window procedure to the JobWindow that owns it; `p` refers back to that object,
  // so the handlers work on its fields directly.
  struct ThisWindowClass : ProcedureWindow {
    JobWindow& p;
    explicit ThisWindowClass(JobWindow& proc) : ProcedureWindow(proc.QuickWindow, "CreateJob"), p(proc) {
      relates({ARCUST, JCCODE, SYSTEMS, JCHEADER, JCCOST});
    }
    Level SetUp() override {
      SYSTEMS_Rec s;
      db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
      // A step of zero means no automatic numbering, and the id is left blank for the user to
      // type.
      if (s.JobNumberStep != 0) p.JobID = s.NextJobID;
      p.JobName = ORDMOD.JobNameText.clip().substr(0, 50);
      p.CustomerID = ORDMOD.JobCustomerID;
      Decimal total;
      // The proposed contract is the sum of the selling prices, not of the budget amounts: entries
      // priced 100.00 and 250.50 give 350.50. An empty queue gives zero.
      for (const JobCostEntry& q : ORDMOD.JobCostQueue) total += Decimal(q.QPRICE);
      p.Contract = total;
      onAccepted("?Proceed", [this] { return p.proceed(); });
      onAccepted("?Cancel", [this] { SetResponse(RequestCancelled); });
      onAccepted("?JCH:JobID", [this] {
        // The length check applies when the user leaves the field, not while the window accepts
        // all its controls in one pass.
        if (AcceptingAll()) return Level::Benign;
        if (static_cast<int>(p.JobID.clip().size()) != JOBIDLEN) {
          MESSAGE("Please enter " + std::to_string(JOBIDLEN) + " digits for the Job ID", "Invalid Job ID Format",
                  ICON::Information);
          SELECT("?JCH:JobID");
          return Level::Notify;
        }
        return Level::Benign;
      });
      onAccepted("?JCH:CustomerID", [this] {
        if (AcceptingAll()) return;
        const Long id = p.CustomerID;
        // An id that is not on file opens the customer browse to pick one. Zero passes through,
        // since a job may have no customer.
        if (id != 0 && !db::exists(&ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; })) {
          // ARC.CustomerID carries the typed id into the browse and the chosen one back.
          // GLOBALREQUEST has to be set before the call and GLOBALRESPONSE read straight after it,
          // as both are shared between procedures.
          ARC.CustomerID = id;
          GLOBALREQUEST = SelectRecord;
          openProcedure("BrowseARCust");
          if (GLOBALRESPONSE != RequestCompleted) return SELECT("?JCH:CustomerID");
          p.CustomerID = ARC.CustomerID;
        }
        p.showCustomer();
      });
      return Level::Benign;
    }
    void Opened() override {
      p.showCustomer();
      // With an id already proposed, typing starts at the job name.
      if (!p.JobID.blank()) SELECT("?JCH:JobName");
    }
  } ThisWindow{*this};
};

}  // namespace

// Expects ORDMOD to hold the job name, customer and cost queue beforehand. Each call builds a new
// window object, so entries from an earlier call do not carry over.
void CreateJob() {
  JobWindow window;
  window();
}

}  // namespace crv::ar
