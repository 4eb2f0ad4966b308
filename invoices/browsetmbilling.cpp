/*
 * Lists jobs with their money figures and starts a billing for the highlighted one. SetUp fills
 * the batch, manager and job queues and chooses a batch; after that a changed filter runs
 * buildJobs, which rereads the files, and a header press runs order alone, which sorts the rows
 * already in the queue. Both keep the highlighted job by way of remember and Remembered. The
 * insert step passes the job, the amount and the batch text to the entry form through the shared
 * INVMOD and ARIB buffers, and Kill saves the chosen batch and clears the job again.
 */
#include "invoices/browsetmbilling.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/module.h"
#include "invoices/invoicemodule.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "invoices/billingmath.h"
#include "invoices/invoicestate.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

struct JobRow {
  Str<10> JobID;
  Str<50> JobName;
  Date JobDate;
  Dec<21, 2> CostToDate;
  Dec<21, 2> Contract;
  Dec<21, 2> Billed;
  Long PercentBilled = 0;
};
// An EmployeeID of 0 stands for the entry All, which switches the manager filter off.
struct ManagerEntry {
  Str<50> Name;
  Long EmployeeID = 0;
};
struct BatchEntry {
  Str<25> Description;
  UShort BatchID = 0;
};

class TMBillingList {
 public:
  TMBillingList() {
    Window& w = QuickWindow;
    // MAXHEIGHT counts when OPENMAX is 1 and it is above 0, else 260. The list and the lower
    // buttons follow this value: at 260 the list is 180 high and the buttons sit at 230.
    const int height = OPENMAX == 1 && MAXHEIGHT > 0 ? static_cast<int>(MAXHEIGHT) : 260;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 500, height).resizable();
    w.prompt("?PM:Prompt", "Project Manager:").at(4, 4);
    w.dropList("?PM", ManagerName).at(64, 4, 120, 10).from(ManagerDrop.source());
    w.prompt("?Batch:Prompt", "A/R Invoice Batch").at(200, 4);
    w.dropList("?Batch", BatchName).at(270, 4, 120, 10).from(BatchDrop.source());
    w.check("?ShowClosed", "Show Closed Jobs", ShowClosed).at(4, 18);
    w.check("?ShowInactive", "Show Inactive Jobs", ShowInactive).at(90, 18);
    w.check("?UnbilledOnly", "Show Unbilled Jobs Only", UnbilledOnly).at(180, 18);
    w.check("?TMOnly", "Show T&&M Billing Jobs Only", TMOnly).at(290, 18);
    w.entry("?Locator", Locator, "@s20").at(4, 32, 100, 10);
    w.list("?Jobs").at(4, 46, 492, height - 80).from(JobList.source()).columns(JobList.formats());
    w.button("?InsertTM", "&Insert a T&&M Billing for Highlighted Job").at(4, height - 30, 150, 14);
    w.button("?Help", "Help").at(400, height - 30, 45, 14);
    w.button("?Close", "Close").at(450, height - 30, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window& W() { return QuickWindow; }

  void buildManagers() {
    Managers.FREE();
    // All goes in first with number 0, so a chosen row turns straight into the manager filter by
    // its EmployeeID.
    Managers.buffer().Name = "All";
    Managers.buffer().EmployeeID = 0;
    Managers.ADD();
    const db::Read r = db::forAll(&PREMP_Rec::KEYEMPLOYEENAME, [&](const PREMP_Rec& e) {
      if (!e.ProjectManager) return;
      Managers.buffer().Name = e.FullName;
      Managers.buffer().EmployeeID = e.EmployeeID;
      Managers.ADD();
    });
    if (r.failed()) MESSAGE(r.error + " Reading PREmp");
    // The filter falls back to all managers here, so in SetUp this runs before buildJobs.
    ManagerName = "All";
    Manager = 0;
  }
  void buildBatches() {
    Batches.FREE();
    const db::Read r = db::forAll(&ARBATCH_Rec::KEYBATCHID, [&](const ARBATCH_Rec& b) {
      Batches.buffer().Description = b.Description;
      Batches.buffer().BatchID = b.BatchID;
      Batches.ADD();
    });
    if (r.failed()) MESSAGE(r.error + " Reading ARBatch");
  }
  // A failed read is said and answers no: the job is left out rather than listed unsure.
  bool managesJob(const std::string& job) {
    const UShort manager = static_cast<UShort>(Manager);
    bool found = false;
    // The read starts at this job and employee in key order and goes on while both still match,
    // until a fitting role is found.
    const db::Read r = db::forEach(
        &JCMANAGER_Rec::KEYJOBEMPLOYEE,
        [&](JCMANAGER_Rec& k) {
          k.JobID = job;
          k.EmployeeID = manager;
        },
        [&](const JCMANAGER_Rec& m) { return m.JobID.clip() == job && m.EmployeeID == Manager; },
        [&](const JCMANAGER_Rec& m) {
          // Compares the first 15 characters, the length of Project Manager, so a role such as
          // Project Manager II counts as well, while Asst Project Manager does not.
          found = m.Role.clip().substr(0, 15) == std::string("Project Manager").substr(0, 15);
          return !found;
        });
    if (r.failed()) MESSAGE(r.error + " Reading JCManager");
    return found;
  }
  void buildJobs() {
    // Must come before FREE, because the highlighted job is looked up in the rows about to be
    // dropped.
    remember();
    Jobs.FREE();
    std::vector<JCHEADER_Rec> jobs;
    const db::Read read = db::collect(jobs, &JCHEADER_Rec::KEYRECORDID, [](JCHEADER_Rec&) {},
                                      [](const JCHEADER_Rec&) { return true; });
    if (read.failed()) MESSAGE(read.error + " Reading JCHeader");
    for (const JCHEADER_Rec& j : jobs) {
      if (TMOnly && j.BillingType != "T") continue;
      // Unbilled means nothing above zero billed: a job at 0.00 or with a negative billed figure
      // stays in the list.
      if (UnbilledOnly && Decimal(j.Billed).sign() > 0) continue;
      if (!ShowInactive && j.Active == 0) continue;
      if (!ShowClosed && j.Closed == 1) continue;
      if (Manager != 0 && !managesJob(j.JobID.clip())) continue;
      JobRow& r = Jobs.buffer();
      r.JobID = j.JobID;
      r.JobName = j.JobName;
      r.JobDate = j.BeginConstDate;
      Decimal cost;
      const std::string job = j.JobID.clip();
      // Adds up the cost rows of this one job. When the read fails the user is told and the job is
      // still listed, with the sum reached so far.
      const db::Read costs = db::forEach(
          &JCCOST_Rec::KEYJOBID, [&](JCCOST_Rec& k) { k.JobID = job; },
          [&](const JCCOST_Rec& c) { return c.JobID.clip() == job; },
          [&](const JCCOST_Rec& c) { cost += c.CostToDate; });
      if (costs.failed()) MESSAGE(costs.error + " Reading JCCost");
      r.CostToDate = cost;
      r.Contract = j.CurrentContract;
      r.Billed = j.Billed;
      // Whole percent with the fraction cut off: 50000 billed on a contract of 150000 gives 33.33
      // and so 33. A zero contract answers 0, which avoids a division by zero.
      r.PercentBilled = Decimal(j.CurrentContract).isZero()
                            ? 0
                            : static_cast<Long>(INT(Decimal(j.Billed) * Decimal(100) / j.CurrentContract).toInt64());
      Jobs.ADD();
    }
    order();
  }
  // Keeps the job by its ID and not by its row, since filtering and sorting move rows. Before the
  // window is open, or with no row chosen, the memory is emptied and order falls back to the first
  // row.
  void remember() {
    const int row = W().isOpen() ? CHOICE("?Jobs") : 0;
    Remembered = row > 0 && row <= Jobs.RECORDS() ? Jobs.entry(row).JobID.clip() : std::string();
  }
  // Sorts a copy of the queue, refills the queue from it and then restores the highlight. It reads
  // no file, so it serves both a rebuilt list and a changed sort.
  void order() {
    auto byText = [this](const JobRow& a, const JobRow& b) {
      const std::string x = ByName ? UPPER(a.JobName.clip()) : a.JobID.clip();
      const std::string y = ByName ? UPPER(b.JobName.clip()) : b.JobID.clip();
      // Descending swaps the operands instead of negating the test, so equal keys are never less
      // than one another, as the sort demands, and keep their former order.
      return Ascending ? x < y : y < x;
    };
    std::vector<JobRow> rows;
    for (int i = 1; i <= Jobs.RECORDS(); ++i) rows.push_back(Jobs.entry(i));
    std::stable_sort(rows.begin(), rows.end(), byText);
    Jobs.FREE();
    for (const JobRow& r : rows) {
      Jobs.buffer() = r;
      Jobs.ADD();
    }
    Control& list = W()["?Jobs"];
    const std::string mark = Ascending ? "[+]" : "[-]";
    list.column(1).header = ByName ? "Job ID" : "Job ID" + mark;
    list.column(2).header = ByName ? "Job Name" + mark : "Job Name";
    int select = Jobs.RECORDS() > 0 ? 1 : 0;
    for (int i = 1; i <= Jobs.RECORDS() && !Remembered.empty(); ++i) {
      if (Jobs.entry(i).JobID.clip() == Remembered) {
        select = i;
        break;
      }
    }
    // SetUp gets here before the window is open, when there is nothing to display or highlight
    // yet; Opened therefore calls order once more.
    if (W().isOpen()) {
      DISPLAY("?Jobs");
      list.setSelected(select);
    }
  }
  // Matches the typed text, without regard to case, against the start of the sorted column's key.
  // The whole list is walked and the last match kept: with jobs 100, 101 and 200 in ascending
  // order, typing 10 highlights 101. Without a match, or with nothing typed, the highlight stays.
  void locate() {
    const std::string typed = UPPER(Locator.clip());
    if (typed.empty()) return;
    int last = 0;
    for (int i = 1; i <= Jobs.RECORDS(); ++i) {
      const std::string key = UPPER(ByName ? Jobs.entry(i).JobName.clip() : Jobs.entry(i).JobID.clip());
      if (key.compare(0, typed.size(), typed) == 0) last = i;
    }
    if (last) W()["?Jobs"].setSelected(last);
  }

  Queue<JobRow> Jobs;
  QueueList<JobRow> JobList{Jobs,
                            {ar::Column(&JobRow::JobID, "Job ID", 50).pic("@s10"),
                             ar::Column(&JobRow::JobName, "Job Name", 120).pic("@s50"),
                             ar::Column(&JobRow::JobDate, "Job Date", 40).pic("@d1b"),
                             ar::Column(&JobRow::CostToDate, "Cost to Date", 65).right().pic("@n-21.2"),
                             ar::Column(&JobRow::Contract, "Contract", 65).right().pic("@n-21.2"),
                             ar::Column(&JobRow::Billed, "Billed to Date", 65).right().pic("@n-21.2"),
                             ar::Column(&JobRow::PercentBilled, "% Billed", 35).right().pic("@n7~%~")}};
  Queue<ManagerEntry> Managers;
  QueueDrop<ManagerEntry> ManagerDrop{Managers, &ManagerEntry::Name};
  Queue<BatchEntry> Batches;
  QueueDrop<BatchEntry> BatchDrop{Batches, &BatchEntry::Description};
  Str<50> ManagerName;
  Str<25> BatchName;
  Long Manager = 0;
  // 0 means that no batch is chosen: insert then refuses and Kill saves no batch.
  UShort Batch = 0;
  Byte ShowClosed = 0, ShowInactive = 0, UnbilledOnly = 1, TMOnly = 1;
  Str<20> Locator;
  bool ByName = false;
  bool Ascending = true;
  std::string Remembered;
  Window QuickWindow{"P908$QUICKWINDOW", "Time & Material Job Billings"};

  struct ThisWindowClass : ProcedureWindow {
    TMBillingList& p;
    explicit ThisWindowClass(TMBillingList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseTMBilling"), p(proc) {
      relates({ARBATCH, ARCUST, ARINVB, SYSTEMS});
      accesses({JCHEADER, JCMANAGER, JCCOST, PREMP});
      helpTopic("html/AR_Time_And_Material_Billing.htm");
      autoEntry({"?Locator"});
      fieldNavigation();
      rowOpens("?Jobs", "?InsertTM");
    }
    Level SetUp() override {
      p.buildBatches();
      fillCustomerNameList(true);
      p.buildManagers();
      p.buildJobs();
      // The batch used here last, else the first batch there is.
      const db::Read settings = readCompanySettings();
      if (settings.failed()) MESSAGE(settings.error + " Reading Systems");
      ARB.BatchID = SYS.TMBillingBatchID;
      // The batch saved last time may be gone by now, so it counts only if it can still be
      // fetched; otherwise the first entry in batch number order is taken.
      if (SYS.TMBillingBatchID != 0 && Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID) == Level::Benign) {
        p.Batch = ARB.BatchID;
      } else if (p.Batches.RECORDS() > 0) {
        p.Batch = p.Batches.entry(1).BatchID;
      }
      for (int i = 1; i <= p.Batches.RECORDS(); ++i) {
        if (p.Batches.entry(i).BatchID == p.Batch) p.BatchName = p.Batches.entry(i).Description;
      }
      return Level::Benign;
    }
    void Opened() override {
      Resizer.SetStrategy("?Jobs", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      p.order();
      DISPLAY();
    }
    Level TakeEvent() override {
      const EventInfo& ev = p.W().event();
      if (ev.event == EVENT::HeaderPressed && ev.field == p.W().feq("?Jobs")) {
        const int column = p.W()["?Jobs"].prop(PROP::MouseDownField).toInt();
        if (column == 1 || column == 2) {
          p.remember();
          const bool byName = column == 2;
          // The header of the sorted column flips the direction, the other one starts ascending.
          // From Job ID ascending, a press on Job Name sorts names upward and a second press
          // downward. ByName must still hold the old column here, so it changes afterwards.
          p.Ascending = byName == p.ByName ? !p.Ascending : true;
          p.ByName = byName;
          p.order();
        }
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
    Level TakeAccepted() override {
      Window& w = p.W();
      const int f = ACCEPTED();
      if (f == w.feq("?PM")) {
        const int row = CHOICE("?PM");
        p.Manager = row > 0 && row <= p.Managers.RECORDS() ? p.Managers.entry(row).EmployeeID : 0;
        p.buildJobs();
      } else if (f == w.feq("?Batch")) {
        const int row = CHOICE("?Batch");
        if (row > 0 && row <= p.Batches.RECORDS()) p.Batch = p.Batches.entry(row).BatchID;
      } else if (f == w.feq("?ShowClosed") || f == w.feq("?ShowInactive") || f == w.feq("?UnbilledOnly") ||
                 f == w.feq("?TMOnly")) {
        p.buildJobs();
      } else if (f == w.feq("?Locator")) {
        p.locate();
      } else if (f == w.feq("?InsertTM")) {
        insert();
      } else if (f == w.feq("?Help")) {
        PRESSKEY(KEY::F1);
      } else if (f == w.feq("?Close")) {
        SetResponse(RequestCompleted);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    void insert() {
      if (p.Batch == 0) {
        MESSAGE("Please first select an accounts receivable invoice batch.", "No AR Invoice Batch Identifited",
                ICON::Information);
        return;
      }
      const int row = CHOICE("?Jobs");
      if (row < 1 || row > p.Jobs.RECORDS()) return;
      const JobRow& job = p.Jobs.entry(row);
      INVMOD.TMBillingJobID = job.JobID;
      // With a contract of 200000 and 50000 billed this hands over 150000; a job billed beyond its
      // contract gives a negative amount.
      INVMOD.TMBillingAmount = Decimal(job.Contract) - Decimal(job.Billed);
      INVMOD.TMBillingStage = 0;
      ARB.BatchID = p.Batch;
      Access::get(ARBATCH).TryFetch(ARB.KEYBATCHID);
      INVMOD.TMBillingText = ARB.Description;
      FileManager& invoices = Access::get(ARINVB);
      // CLEAR comes first, as it would wipe the batch number primed on the next line. Primed
      // fields are kept just for this one insert, and the setting is taken back once Run returns.
      CLEAR(ARIB);
      ARIB.BatchNo = std::to_string(p.Batch);
      invoices.KeepPrimedFields(true);
      Run(1, InsertRecord);
      invoices.KeepPrimedFields(false);
    }
    Level Kill() override {
      if (p.Batch != 0) {
        // The settings are read anew and written just when the batch differs, so closing without a
        // new choice saves nothing. SYS is brought in step after the update has succeeded.
        db::Read r = readCompanySettings();
        if (r && SYS.TMBillingBatchID != p.Batch) {
          const Long id = SYS.RecordID;
          r = db::update(&SYSTEMS_Rec::KEYRECORDID, [id](SYSTEMS_Rec& k) { k.RecordID = id; },
                         [&](SYSTEMS_Rec& s) {
                           s.TMBillingBatchID = p.Batch;
                           return true;
                         });
          if (r) SYS.TMBillingBatchID = p.Batch;
        }
        if (r.failed()) MESSAGE(r.error + " Saving Systems");
      }
      // INVMOD is shared with the entry form, so the job is cleared lest it outlive this window.
      INVMOD.TMBillingJobID = "";
      return ProcedureWindow::Kill();
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) openProcedure("UpdateARInv");
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseTMBilling() {
  TMBillingList list;
  list();
}

}  // namespace crv::ar
