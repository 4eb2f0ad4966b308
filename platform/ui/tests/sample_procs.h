/*
 * Two window procedures call one another through thread-wide variables. The caller sets Request
 * and calls; the procedure copies the code, zeroes it, and answers through Response. The record
 * itself travels in CUS: the list copies its highlighted row there, the form binds its fields to
 * it, and OK writes it to Customers. The list works on a sorted, filtered copy of the table, so it
 * has to be rebuilt once the table changes. Both procedures build their window, open it and run an
 * accept loop that a posted CloseWindow ends.
 */
#pragma once
// A small list/form pair written the way window procedures are written against the UI
// layer: a customer list over a queue (locator, filter check boxes, insert/change/delete,
// select mode) and a customer form (tabs, pictures, a look-up popup, required fields,
// OK/Cancel). The "table" is a process-wide queue; CUS is the thread's record buffer.
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/ui/ui.h"

namespace sample {

using namespace crv;
using namespace crv::ui;

// The table, the list's rows and CUS hold separate copies of a record, and id is what matches them
// up.
struct Cust {
  Long id = 0;
  Str<30> name;
  Str<20> city;
  Byte active = 1;
  Dec<9, 2> limit;
  Date since;
};

// The two sets of codes overlap: InsertRecord and RequestCompleted are both 1, so a value means
// something only together with the variable it is in.
inline constexpr int InsertRecord = 1, ChangeRecord = 2, DeleteRecord = 3, SelectRecord = 4;
inline constexpr int RequestCompleted = 1, RequestCancelled = 2;

inline Queue<Cust> Customers;
inline thread_local Cust CUS;
inline thread_local int Request = 0;
inline thread_local int Response = 0;

inline void seed() {
  Customers.FREE();
  auto add = [](Long id, const char* name, const char* city, Byte active) {
    Cust& b = Customers.buffer();
    // Clears limit and since as well, which the lines below do not set.
    b = Cust{};
    b.id = id;
    b.name = name;
    b.city = city;
    b.active = active;
    ADD(Customers);
  };
  // One active and one inactive customer, so that either filter box changes what the list shows.
  add(1, "Baker Brothers", "LEEDS", 1);
  add(2, "Zenith Homes", "YORK", 0);
}

// The customer form.
inline void UpdateCustomer() {
  const int request = Request;
  Request = 0;
  // Assume cancelled: leaving by any way other than a finished save then needs no code of its own.
  Response = RequestCancelled;
  if (request == InsertRecord) {
    CUS = Cust{};
    CUS.id = Customers.RECORDS() + 1;
    CUS.since = TODAY();
  }
  Window w("P2$FORM", request == InsertRecord ? "Adding a Customer" : "Changing a Customer");
  w.at(0, 0, 260, 150);
  Control& sheet = w.sheet("?Sheet").at(4, 4, 252, 120);
  w.within(sheet, [&] {
    w.within(w.tab("?Tab:General", "&General"), [&] {
      w.prompt("?CUS:ID:Prompt", "Customer ID").at(8, 20);
      w.entry("?CUS:ID", CUS.id, "@n_6").at(70, 20, 30, 10);
      w.prompt("?CUS:Name:Prompt", "Customer Name").at(8, 34);
      w.entry("?CUS:Name", CUS.name, "@s30").at(70, 34, 120, 10).req().cap();
      w.prompt("?CUS:City:Prompt", "City").at(8, 48);
      w.entry("?CUS:City", CUS.city, "@s20").at(70, 48, 80, 10).upr();
      w.button("?LookupCity", "...").at(152, 48, 12, 10);
    });
    w.within(w.tab("?Tab:Credit", "C&redit"), [&] {
      w.entry("?CUS:Limit", CUS.limit, "@n-10.2").at(70, 20, 50, 10);
      w.entry("?CUS:Since", CUS.since, "@d2").at(70, 34, 50, 10);
      w.check("?CUS:Active", "Active", CUS.active).at(70, 48);
    });
  });
  w.button("?OK", "&OK").at(150, 130, 45, 14).def().req();
  w.button("?Cancel", "&Cancel").at(200, 130, 45, 14);
  // The id finds the row to overwrite on OK, so it must not change while the record is edited.
  if (request == ChangeRecord) w["?CUS:ID"].disable();
  w.alert(KEY::F2);

  w.open();
  while (w.accept()) {
    switch (EVENT()) {
      case EVENT::AlertKey:
        // Posting to the button lets F2 and a click share one branch, and F2 does nothing in other
        // fields.
        if (KEYCODE() == KEY::F2 && FOCUS() == w.feq("?CUS:City")) POST(EVENT::Accepted, "?LookupCity");
        break;
      case EVENT::Accepted:
        if (ACCEPTED() == w.feq("?OK")) {
          SELECT();  // every field once more, then EVENT::Completed
        } else if (ACCEPTED() == w.feq("?Cancel")) {
          POST(EVENT::CloseWindow);
        } else if (ACCEPTED() == w.feq("?LookupCity")) {
          // The separator takes no number: LEEDS is 1, YORK 2, and the greyed HULL cannot be
          // picked. 0 means nothing was chosen.
          const int pick = POPUP("LEEDS|YORK|-|~HULL");
          if (pick) CHANGE("?CUS:City", pick == 1 ? "LEEDS" : "YORK");
        }
        break;
      case EVENT::Completed:
        // Refusing here leaves the window open and Response still cancelled, with nothing written
        // to the table.
        if (CUS.limit < Decimal(0)) {
          MESSAGE("The credit limit cannot be negative.", "Invalid Limit", ICON::Exclamation);
          SELECT("?CUS:Limit");
          break;
        }
        if (request == InsertRecord) {
          // The new record goes to the end of the table; sorting by name is done in the list's own
          // copy.
          Customers.buffer() = CUS;
          ADD(Customers);
        } else {
          for (int i = 1; i <= Customers.RECORDS(); ++i) {
            if (Customers.entry(i).id == CUS.id) Customers.entry(i) = CUS;
          }
        }
        Response = RequestCompleted;
        POST(EVENT::CloseWindow);
        break;
      default:
        break;
    }
  }
}

// The customer list; with SelectRecord it is a look-up.
inline void BrowseCustomers() {
  // Kept in a local because the Insert and Change branches reuse Request for the form, while
  // select mode must last as long as this window.
  const int request = Request;
  Request = 0;
  Response = RequestCancelled;
  Byte showActive = 1, showInactive = 1;
  Str<20> locator;
  Queue<Cust> shown;
  QueueSource<Cust> src(shown);
  // Fields are given in the order of the columns below, and colors applies to the field just
  // before it, the name.
  src.field(&Cust::id)
      .field(&Cust::name)
      .colors([](const Cust& c) {
        return c.active ? CellColors{} : CellColors{COLOR::Green, COLOR::None, COLOR::Lime, COLOR::None};
      })
      .field(&Cust::city);

  Window w("P1$LIST", "Customer List");
  w.at(0, 0, 300, 200).icon("Ar.ico").resizable();
  w.prompt("?Locator:Prompt", "&Locate:").at(4, 4);
  w.entry("?Locator", locator, "@s20").at(40, 4, 80, 10);
  w.list("?Browse").at(4, 18, 292, 120).from(src).columns({
      Col("ID", 30).right().pic("@n_6").named("CUS:ID"),
      Col("Name", 120).resize().withColors().named("CUS:Name"),
      Col("City", 80).named("CUS:City"),
  });
  w.check("?ShowActive", "Show Active", showActive).at(4, 142);
  w.check("?ShowInactive", "Show Inactive", showInactive).at(80, 142);
  w.button("?Select", "&Select").at(4, 160, 45, 14);
  w.button("?Insert", "&Insert").at(54, 160, 45, 14);
  w.button("?Change", "&Change").at(104, 160, 45, 14);
  w.button("?Delete", "&Delete").at(154, 160, 45, 14);
  w.button("?Close", "Close").at(250, 180, 45, 14);
  w.alert(KEY::Insert);
  if (request != SelectRecord) w["?Select"].hide();

  // Refills the list from the table and highlights the record whose id is keep. If the filters
  // drop that record the first row is taken, and 0 when the list is empty.
  auto reload = [&](Long keep) {
    FREE(shown);
    for (const Cust& c : Customers) {
      if ((showActive && c.active) || (showInactive && !c.active)) {
        shown.buffer() = c;
        // Added in name order, ignoring case; the locator's search relies on this order.
        ADD(shown, nocase(&Cust::name));
      }
    }
    int row = shown.RECORDS() ? 1 : 0;
    for (int i = 1; i <= shown.RECORDS(); ++i) {
      if (shown.entry(i).id == keep) row = i;
    }
    w["?Browse"].setSelected(row);
    w["?Change"].disable(shown.RECORDS() == 0);
    w["?Delete"].disable(shown.RECORDS() == 0);
  };
  // Loads the highlighted row into CUS, overwriting what was there; with no row it returns false
  // and leaves CUS alone.
  auto current = [&]() -> bool {
    const int row = CHOICE("?Browse");
    if (row == 0) return false;
    CUS = shown.entry(row);
    return true;
  };
  auto chosen = [&] {
    if (!current()) return;
    Response = RequestCompleted;
    POST(EVENT::CloseWindow);
  };

  reload(0);
  w.open();
  while (w.accept()) {
    switch (EVENT()) {
      case EVENT::OpenWindow:
        SELECT("?Browse");
        break;
      case EVENT::AlertKey:
        if (KEYCODE() == KEY::Insert) POST(EVENT::Accepted, "?Insert");
        break;
      case EVENT::Accepted: {
        const int f = ACCEPTED();
        if (f == w.feq("?Locator")) {
          for (int i = 1; i <= shown.RECORDS(); ++i) {
            // Stops at the first name not before the typed text: "z" passes Baker Brothers and
            // lands on Zenith Homes. If no name qualifies, the highlight stays.
            if (UPPER(shown.entry(i).name.clip()) >= UPPER(locator.clip())) {
              w["?Browse"].setSelected(i);
              break;
            }
          }
          SELECT("?Browse");
        } else if (f == w.feq("?ShowActive") || f == w.feq("?ShowInactive")) {
          // current() has to run before the rows are thrown away, so that the highlight can follow
          // the record.
          reload(current() ? CUS.id : 0);
        } else if (f == w.feq("?Insert")) {
          Request = InsertRecord;
          UpdateCustomer();
          // A cancelled insert changed nothing in the table, and CUS then holds the abandoned
          // record.
          if (Response == RequestCompleted) reload(CUS.id);
        } else if (f == w.feq("?Change")) {
          if (current()) {
            Request = ChangeRecord;
            UpdateCustomer();
            reload(CUS.id);
          }
        } else if (f == w.feq("?Delete")) {
          // current() comes first, so the question is asked only when there is a row, and CUS.id
          // names the record to delete. Answer 1 is Yes.
          if (current() && MESSAGE("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question,
                                   "&Yes|&No") == 1) {
            for (int i = 1; i <= Customers.RECORDS(); ++i) {
              if (Customers.entry(i).id == CUS.id) {
                GET(Customers, i);
                DELETE(Customers);
                // Deleting shifts the later rows, so the loop must not go on.
                break;
              }
            }
            reload(0);
          }
        } else if (f == w.feq("?Select")) {
          chosen();
        } else if (f == w.feq("?Browse")) {
          // Double-click or Enter on a row.
          if (request == SelectRecord) {
            chosen();
          } else {
            POST(EVENT::Accepted, "?Change");
          }
        } else if (f == w.feq("?Close")) {
          // The form may have left Response as cancelled, so a plain list sets its own result on
          // the way out.
          if (request != SelectRecord) Response = RequestCompleted;
          POST(EVENT::CloseWindow);
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace sample
