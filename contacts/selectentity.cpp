// "Type of Contact": what a new contact is -- one of the company's own, or the mirror of a
// customer, vendor or employee picked from its list -- or, in one run, a contact for every
// customer, vendor or employee that has none.
#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::ProcedureWindow;

class TypeWindow {
 public:
  TypeWindow() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 200, 150);
    w.button("?NEWBUTTON", "&New Contact").at(10, 8, 180, 14);
    w.button("?CUSTOMERBUTTON", "Retrieve a &Customer Record").at(10, 26, 180, 14);
    w.button("?VENDORBUTTON", "Retrieve a &Vendor Record").at(10, 44, 180, 14);
    w.button("?EMPLOYEEBUTTON", "Retrieve an &Employee Record").at(10, 62, 180, 14);
    w.button("?ALLCUSTOMERS", "Retrieve ALL Customers").at(10, 84, 180, 14);
    w.button("?ALLVENDORS", "Retrieve ALL Vendors").at(10, 102, 180, 14);
    w.button("?ALLEMPLOYEES", "Retrieve ALL Employees").at(10, 120, 180, 14);
  }

  // Assigned after Run returns, so this window's own result replaces whatever a pick list opened
  // from it left in GLOBALRESPONSE.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // A pick from the kind's list: the chosen id, or none when the list was cancelled.
  void pick(char kind) {
    GLOBALREQUEST = SelectRecord;
    // Set to cancelled beforehand, so a completed response left from earlier work cannot pass for
    // a choice if the list closes without answering.
    GLOBALRESPONSE = RequestCancelled;
    // Any kind other than 'C' or 'V' falls through to employees, here and in the other choices by
    // kind.
    openProcedure(kind == 'C' ? "BrowseARCust" : kind == 'V' ? "BROWSEAPVENDOR" : "BROWSEPREMP");
    // Cleared at once, on the cancelled path too, so that the select request does not carry over
    // to the next procedure opened.
    GLOBALREQUEST = 0;
    // A cancelled list leaves NewEntityID and NewContactType as they were and gives this window no
    // response, so the user can press another button.
    if (GLOBALRESPONSE != RequestCompleted) return;
    // The id comes from the file's record buffer, so the list must leave the chosen row there. The
    // employee id is converted to Long to give the three branches one type.
    NewEntityID = kind == 'C' ? ARC.CustomerID : kind == 'V' ? APV.VendorID : Long{PRE.EmployeeID};
    // The kind letter doubles as the contact type: picking a vendor stores "V".
    NewContactType = std::string(1, kind);
    ThisWindow.SetResponse(RequestCompleted);
  }

  void all(char kind) {
    const char* word = kind == 'C' ? "Customers" : kind == 'V' ? "Vendors" : "Employees";
    // MESSAGE returns the position of the button pressed, so 1 is Yes and anything else stops
    // before a record is touched.
    if (MESSAGE(std::string("This procedure will look for ") + word +
                    " who do not have a corresponding record in the Contact file and create a Contact record for "
                    "each.  Do you wish to proceed at this time?",
                std::string("Confirm Importing ") + word, ICON::Question, "&Yes|&No") != 1)
      return;
    int added = 0;
    std::string error;
    // The call reports through both arguments: added feeds the closing count, error the failure
    // message. On failure the window gets no response and RefreshContacts stays unset.
    const bool ok = createMirroredContacts(kind, added, error);
    if (!ok) {
      MESSAGE(error + "||Nothing was added to the contact file.", "Process Failed", ICON::Exclamation);
      return;
    }
    // 0 gives "No records were", 1 gives "One record was" and 12 gives "12 records were"; the next
    // line finishes the sentence.
    const std::string count = added == 0 ? "No records were" : added == 1 ? "One record was" : std::to_string(added) + " records were";
    MESSAGE(count + " added to the contact file.", "Process Complete");
    // Set after every successful run, even one that added nothing. NewContactType and NewEntityID
    // are not written on this path.
    RefreshContacts = 1;
    ThisWindow.SetResponse(RequestCompleted);
  }

  // Declared ahead of ThisWindow, whose constructor passes it to ProcedureWindow.
  Window Win{"P56$WINDOW", "Type of Contact"};

  struct ThisWindowClass : ProcedureWindow {
    TypeWindow& p;
    explicit ThisWindowClass(TypeWindow& proc) : ProcedureWindow(proc.Win, "SelectEntity"), p(proc) {
      relates({CMMASTER});
      accesses({ARCUST, APVENDOR, PREMP});
      onAccepted("?NEWBUTTON", [this] {
        // Only the type is set, as a contact of the company's own mirrors no other record;
        // NewEntityID is not written.
        NewContactType = "N";
        SetResponse(RequestCompleted);
      });
      onAccepted("?CUSTOMERBUTTON", [this] { p.pick('C'); });
      onAccepted("?VENDORBUTTON", [this] { p.pick('V'); });
      onAccepted("?EMPLOYEEBUTTON", [this] { p.pick('E'); });
      onAccepted("?ALLCUSTOMERS", [this] { p.all('C'); });
      onAccepted("?ALLVENDORS", [this] { p.all('V'); });
      onAccepted("?ALLEMPLOYEES", [this] { p.all('E'); });
    }
  } ThisWindow{*this};
};

}  // namespace

void SelectEntity() {
  TypeWindow w;
  w();
}

}  // namespace crv::cm
