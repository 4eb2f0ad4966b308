#pragma once
// The job lists that open a job's billing of one kind (draw requests, unit-price billings):
// the jobs in id order with a locator, three boxes that filter them (jobs of the list's own
// billing type only, inactive jobs, closed jobs), rows coloured by the job's state, and Change
// refused, with a word, for a job set up for another kind of billing. What differs stays with
// each list: its window's layout and columns, its filter, its colours, its other buttons and
// the procedure Change opens.
//
//   JobList list({.layout = "P160$QUICKWINDOW", .caption = "…", .procedure = "BrowseUPB", …},
//                {Column(JCH.JobID, "Job ID", 50).pic("@s10").withColors(), …});
//   Window& w = list.window();  // laid out by the caller, on list.typeOnly, list.locator and
//                               // a list control named list.list.list()
//   list.run();
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/abc/browse.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/ui/ui.h"

namespace crv::ar {

struct JobListSpec {
  std::string layout, caption;  // the window's
  std::string procedure;        // the name the window manager knows it by
  std::string helpTopic;
  std::vector<db::File> relates;  // besides the job's phases, which every such list reads
  std::string typeOnlyName;     // the filter's name of the own-type box ("UPBOnly")
  std::string billingType;      // the jobs' own billing type ("U")
  std::string filter;           // over typeOnlyName, ShowInactive, ShowClosed and the JCH fields
  std::string refusedText, refusedCaption;  // Change on a job of another billing type
  std::function<void(ListRow&)> colour;     // the row of the job in JCH; leaves the colours as they are to keep them
  std::function<void()> beforeChange;       // the job in JCH may be changed: a last step first
  std::function<void(ProcedureWindow&)> handlers;  // the list's own buttons and bindings
  std::function<void()> change;             // the procedure Change opens
};

class JobList {
 public:
  JobList(JobListSpec spec, std::initializer_list<ListColumn> columns)
      : list{"?Browse:1", columns}, spec_(std::move(spec)), view_(JCHEADER),
        window_(spec_.layout, spec_.caption) {
    list.carries(JCH.BillingType).carries(JCH.Active).carries(JCH.Closed).carries(JCH.RecordID);
  }
  JobList(const JobList&) = delete;
  JobList& operator=(const JobList&) = delete;

  ui::Window& window() { return window_; }
  abc::BrowseClass& browse() { return browse_; }
  void run() { GLOBALRESPONSE = procedure_.Run(); }

  Byte typeOnly = 1, showInactive = 0, showClosed = 0;
  Str<20> locator;
  BrowseList list;

 private:
  struct Browse : abc::BrowseClass {
    JobList& p;
    explicit Browse(JobList& list) : p(list) {}
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      if (p.spec_.colour) p.spec_.colour(p.list.queue().buffer());
    }
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.list.stripe();
    }
    abc::Level Ask(Long request) override {
      using namespace crv::ui;
      using namespace crv::abc;
      if (request == ChangeRecord) {
        if (UpdateViewRecord() != Level::Benign) return Level::Notify;
        if (JCH.BillingType.clip() != p.spec_.billingType) {
          BEEP(SOUND::SystemExclamation);
          MESSAGE(p.spec_.refusedText, p.spec_.refusedCaption, ICON::Exclamation, BUTTON::OK);
          return Level::Notify;
        }
        if (p.spec_.beforeChange) p.spec_.beforeChange();
      }
      return BrowseClass::Ask(request);
    }
  };

  struct Procedure : ProcedureWindow {
    JobList& p;
    explicit Procedure(JobList& list) : ProcedureWindow(list.window_, list.spec_.procedure), p(list) {
      relates(p.spec_.relates);
      accesses({JCPHASE});
      helpTopic(p.spec_.helpTopic);
      autoEntry({"?JobLocator"});
    }
    abc::Level SetUp() override {
      using namespace crv::ui;
      using namespace crv::abc;
      BrowseClass& b = p.browse_;
      b.Init(p.list.list(), p.list.source(), p.view_, *this, Relate::get(JCHEADER));
      p.list.bind(b);
      b.AddSortOrder(JCH.KEYJOBID);
      p.locator_.Init("?JobLocator", p.locator);
      b.AddLocator(p.locator_);
      BIND(p.spec_.typeOnlyName, p.typeOnly);
      BIND("ShowInactive", p.showInactive);
      BIND("ShowClosed", p.showClosed);
      b.SetFilter(p.spec_.filter);
      b.AddResetField(p.typeOnly);
      b.AddResetField(p.showInactive);
      b.AddResetField(p.showClosed);
      b.ChangeControl = p.window_.feq("?Change");
      b.AskProcedure = 1;
      ownList(b, p.list, &p.locator_);
      onAccepted("?JobLocator", [this] { SELECT(p.list.list()); });
      if (p.spec_.handlers) p.spec_.handlers(*this);
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      onAccepted("?Close", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
      return Level::Benign;
    }
    void Opened() override {
      using namespace crv::ui;
      using namespace crv::abc;
      Resizer.SetStrategy(p.list.list(), Resize::FixLeft | Resize::FixTop | Resize::Grow);
      SELECT(p.list.list());
    }
    void CallProcedure(int number, Long) override {
      if (number == 1 && p.spec_.change) p.spec_.change();
    }
  };

  JobListSpec spec_;
  db::View view_;
  // Characters typed in the list add up in the locator, and the locator is a field of the
  // window too: Tab stops there (and goes on to the boxes after it), and a job id typed
  // there moves the list once completed.
  struct TypedLocator : abc::IncrementalLocatorClass {
    bool TakeAccepted() override { return EntryLocatorClass::TakeAccepted(); }
    bool TakeSelected() override { return false; }
  };
  TypedLocator locator_;
  ui::Window window_;
  Browse browse_{*this};
  Procedure procedure_{*this};
};

}  // namespace crv::ar
