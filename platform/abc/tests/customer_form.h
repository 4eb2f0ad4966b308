#pragma once
// A customer form written the way the module writes its forms: a local ThisWindow that
// overrides Init, PrimeFields, TakeAccepted and CallProcedure, the table as its update file,
// field history, a look-up through Run(1, SelectRecord), a calendar button and a popup.
#include "platform/abc/abc.h"
#include "platform/abc/tests/memory_table.h"
#include "platform/runtime/strings.h"
#include "platform/ui/ui.h"

namespace abctest {

using namespace crv::ui;

// What a test wants of the form's request handling.
struct FormSetup {
  InsertMode insert = InsertMode::Caller;
  DeleteMode del = DeleteMode::Warn;
};
inline FormSetup Config;
// Calls of the city look-up.
inline int CityLookups = 0;

// The city look-up (procedure 1 of the form): a worker that picks "YORK" when asked to
// select.
inline void SelectCity() {
  ++CityLookups;
  const Long request = GLOBALREQUEST;
  GLOBALREQUEST = 0;
  if (request == SelectRecord) {
    CUS.city = "YORK";
    GLOBALRESPONSE = RequestCompleted;
  } else {
    GLOBALRESPONSE = RequestCancelled;
  }
}

class UpdateCustomer {
 public:
  UpdateCustomer() {
    Window& w = QuickWindow;
    w.at(0, 0, 260, 140).resizable();
    w.prompt("?CUS:ID:Prompt", "Customer ID").at(8, 8);
    w.entry("?CUS:ID", CUS.id, "@n_6").at(70, 8, 30, 10).readOnly();
    w.prompt("?CUS:Name:Prompt", "Customer Name").at(8, 22);
    w.entry("?CUS:Name", CUS.name, "@s30").at(70, 22, 120, 10).req();
    w.prompt("?CUS:City:Prompt", "City").at(8, 36);
    w.entry("?CUS:City", CUS.city, "@s20").at(70, 36, 80, 10).upr();
    w.button("?LookupCity", "...").at(152, 36, 12, 10);
    w.button("?CityMenu", "Cities").at(166, 36, 30, 10);
    w.prompt("?CUS:Limit:Prompt", "Credit Limit").at(8, 50);
    w.entry("?CUS:Limit", CUS.limit, "@n-10.2").at(70, 50, 50, 10);
    w.prompt("?CUS:Since:Prompt", "Since").at(8, 64);
    w.entry("?CUS:Since", CUS.since, "@d2").at(70, 64, 50, 10);
    w.button("?PickSince", "...").at(122, 64, 12, 10);
    w.check("?CUS:Active", "Active", CUS.active).at(70, 78);
    w.button("?OK", "&OK").at(150, 120, 45, 14).def().req();
    w.button("?Cancel", "&Cancel").at(200, 120, 45, 14);
    CityMenu.AddItem("&Leeds|&York|-|~&Hull");
  }

  Long operator()() {
    GLOBALRESPONSE = ThisWindow.Run();
    return GLOBALRESPONSE;
  }

 private:
  static inline thread_local FieldHistory<Cust> History;

  Window QuickWindow{"P2$FORM", "Update a Customer"};
  CalendarClass Calendar;
  PopupClass CityMenu;

  struct ThisWindowClass : WindowManager {
    UpdateCustomer& p;
    explicit ThisWindowClass(UpdateCustomer& proc) : p(proc) {}

    Level Init() override {
      GlobalErrors->SetProcedureName("UpdateCustomer");
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      AddUpdateFile(Customers);
      AddHistoryFile(CUS, History);
      for (const char* id : {"?CUS:Name", "?CUS:City", "?CUS:Limit"}) AddHistoryField(id);
      InsertAction = Config.insert;
      DeleteAction = Config.del;
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      Open(p.QuickWindow);
      return Level::Benign;
    }

    void PrimeFields() override {
      CUS.city = "LEEDS";
      CUS.active = 1;
      WindowManager::PrimeFields();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?CUS:City") && !AcceptingAll()) {
        // A city the look-up does not know opens it; skipped in OK's accept-all pass.
        const std::string city = CUS.city.clip();
        if (!city.empty() && city != "LEEDS" && city != "YORK" && city != "HULL") {
          if (Run(1, SelectRecord) != RequestCompleted) {
            SELECT("?CUS:City");
            return Level::Notify;
          }
          DISPLAY("?CUS:City");
        }
      } else if (f == w.feq("?CUS:Limit")) {
        // A check that holds on OK as well: it runs in the accept-all pass too.
        if (CUS.limit < Decimal(0)) {
          MESSAGE("The credit limit cannot be negative.", "Invalid Limit", ICON::Exclamation);
          SELECT("?CUS:Limit");
          return Level::Notify;
        }
      } else if (f == w.feq("?LookupCity")) {
        Update();
        if (Run(1, SelectRecord) == RequestCompleted) DISPLAY("?CUS:City");
      } else if (f == w.feq("?CityMenu")) {
        const std::string chosen = p.CityMenu.Ask();
        if (!chosen.empty()) CHANGE("?CUS:City", UPPER(chosen));
      } else if (f == w.feq("?PickSince")) {
        Update();
        if (p.Calendar.Ask("Select a Date", CUS.since) == RequestCompleted) {
          CUS.since = p.Calendar.SelectedDate;
          DISPLAY("?CUS:Since");
        }
      }
      return WindowManager::TakeAccepted();
    }

    void CallProcedure(int number, Long) override {
      if (number == 1) SelectCity();
    }
  } ThisWindow{*this};
};

// The form called as a caller calls it.
inline Long callUpdateCustomer(Long request) {
  GLOBALREQUEST = request;
  UpdateCustomer proc;
  return proc();
}

}  // namespace abctest
