// The job and application a draw print asks for when it is opened with none prepared (from the
// menu, on a thread of its own): the job's application in progress is prepared as the draw
// request form prepares it before printing, a posted one as the draw history reprints it.
#include <cstdlib>
#include <string>

#include "draws/drawfigures.h"
#include "draws/drawprint.h"
#include "draws/drawprocedures.h"
#include "draws/drawwork.h"
#include "frame/procedurewindow.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::ProcedureWindow;

// The application in progress of a job: "1" while it holds 0 or nothing.
long inProgress(const JCHEADER_Rec& j) { return appNumber(j) == 0 ? 1 : appNumber(j); }

class ApplicationChoice {
 public:
  ApplicationChoice() {
    std::string jobs;
    (void)db::forAll(&JCHEADER_Rec::KEYJOBID, [&](const JCHEADER_Rec& j) {
      if (j.BillingType.clip() != "A" || j.Closed != 0) return;
      if (!jobs.empty()) jobs += '|';
      jobs += j.JobID.clip();
    });
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 230, 70).icon("Ar.ico");
    w.prompt("?JobID:Prompt", "Draw Job").at(8, 8);
    w.combo("?JobID", JobID, jobs).at(80, 8, 100, 12);
    w.prompt("?AppNo:Prompt", "Application No").at(8, 26);
    w.entry("?AppNo", AppNo, "@n6").at(80, 26, 40, 10);
    w.button("?Print", "&Print").at(120, 50, 50, 14).def();
    w.button("?Cancel", "&Cancel").at(174, 50, 50, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Str<10> JobID;
  Long AppNo = 0;
  JCHEADER_Rec Job{};
  Window QuickWindow{"P271$CHOICEWINDOW", "Print Draw Application"};

  bool findJob() {
    CLEAR(Job);
    const std::string id = JobID.clip();
    if (id.empty()) return false;
    return db::find(Job, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; }) &&
           Job.BillingType.clip() == "A";
  }

  // The job typed or picked: its application in progress is offered.
  void takeJob() {
    UPDATE("?JobID");  // a pick from the list reaches the field's value only when taken
    if (findJob()) AppNo = inProgress(Job);
    DISPLAY();
  }

  void refuse(const std::string& text, const char* field) {
    MESSAGE(text, "Print Draw Application", ICON::Exclamation, BUTTON::OK);
    SELECT(field);
  }

  // The posted application's history row, the newest when it was posted more than once.
  bool postedHistory(JCBILLHD_Rec& head) const {
    const std::string id = Job.JobID.clip();
    bool found = false;
    (void)db::forEach(&JCBILLHD_Rec::KEYJOBID, [&](JCBILLHD_Rec& k) { k.JobID = id; },
                      [&](const JCBILLHD_Rec& h) { return h.JobID.clip() == id; },
                      [&](const JCBILLHD_Rec& h) {
                        if (h.AppNo == AppNo && h.Posted == 1 && (!found || h.BillingID > head.BillingID)) {
                          head = h;
                          found = true;
                        }
                        return true;
                      });
    return found;
  }

  // The figures prepared on this thread and the job in its buffer: true when the print may go.
  bool prepare() {
    if (!findJob()) {
      refuse(JobID.clip().empty() ? std::string("Choose the draw job to print.")
                                  : "Job " + JobID.clip() + " is not a draw job of this company.",
             "?JobID");
      return false;
    }
    const long current = inProgress(Job);
    if (AppNo < 1 || AppNo > current) {
      refuse("Job " + Job.JobID.clip() + " has no application " + std::to_string(AppNo) +
                 ".|Its application in progress is number " + std::to_string(current) + ".",
             "?AppNo");
      return false;
    }
    DRAW.BlankForm = 0;
    DRAW.PrintZeros = static_cast<Byte>(std::atoi(suiteSetting("AIAPrintZeros").c_str()));
    if (AppNo == current) {
      if (appNumber(Job) == 0) Job.AppNo = "1";
      DRAW.ApplicationDate = TODAY();
      Long billing = 0;
      if (const Outcome o = buildDrawFigures(Job, DRAW.ApplicationDate, HistoryUse::Print, billing); !o) {
        MESSAGE(o.failure, o.caption, o.caption.empty() ? ICON::None : ICON::Exclamation, BUTTON::OK);
        return false;
      }
    } else {
      JCBILLHD_Rec head;
      if (!postedHistory(head)) {
        refuse("Application " + std::to_string(AppNo) + " of job " + Job.JobID.clip() +
                   " has no posted history to print from.",
               "?AppNo");
        return false;
      }
      reprintFigures(head);
      DRAW.ApplicationDate = head.AppDate;
      billedJob(head, Job);
    }
    JCH = Job;
    return true;
  }

  struct ThisWindowClass : ProcedureWindow {
    ApplicationChoice& p;
    explicit ThisWindowClass(ApplicationChoice& proc)
        : ProcedureWindow(proc.QuickWindow, "SelectAIADrawApplication"), p(proc) {
      onAccepted("?JobID", [this] { p.takeJob(); });
      onNewSelection("?JobID", [this] { p.takeJob(); });
      onAccepted("?Print", [this] {
        if (!p.prepare()) return Level::Notify;
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
  } ThisWindow{*this};
};

}  // namespace

void SelectAIADrawApplication() {
  ApplicationChoice w;
  w();
}

}  // namespace crv::draws
