/*
 * Runs the form on which one AR receipt batch is added, changed or viewed in the ARBR buffer.
 * SetUp primes the buffer and remembers the number the batch opened with; Opened then locks the
 * fields if the batch is another user's protected one, and the system password lifts that lock. On
 * completion batch 0 is turned back before the base class goes on to save, and SaveCompanions
 * moves the receipts to a changed number and writes the activity row. Screen fields, checks and
 * save work directly on the global record, so there is no separate copy to keep in step.
 */
#include "receipts/updatearbatchr.h"

#include <string>
#include <utility>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/passwordcheck.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;
using ar::LookupField;
using ar::acceptLookupField;
using ar::pressLookupButton;

// The position in this table is the number stored in ARBR.Secure, so the order must stay: picking
// "Disallow access to other users" stores 1, and Opened locks a batch on 1 or 2.
constexpr const char* kSecure[] = {"Allow access to other users", "Disallow access to other users",
                                   "Hide from other users"};

// Members initialise in declaration order, so QuickWindow must stand before ThisWindow, whose
// constructor takes it. The controls are created in the constructor's body, after the handlers
// have been wired by name, so a control can be looked up from SetUp on but not while
// ThisWindowClass is being constructed.
class BatchForm {
 public:
  BatchForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 250, 150);
    w.within(w.group("?Group", "").at(4, 4, 242, 120), [&] {
      w.prompt("?ARBR:BatchID:Prompt", "Batch ID").at(8, 10);
      w.entry("?ARBR:BatchID", ARBR.BatchID, "@n06").at(90, 10, 40, 10);
      w.prompt("?ARBR:UserID:Prompt", "User ID").at(8, 24);
      w.entry("?ARBR:UserID", ARBR.UserID, "@s10").at(90, 24, 50, 10).upr();
      w.prompt("?ARBR:Description:Prompt", "Description").at(8, 38);
      w.entry("?ARBR:Description", ARBR.Description, "@s25").at(90, 38, 120, 10);
      w.prompt("?LOC:Secure:Prompt", "Security").at(8, 52);
      w.dropList("?LOC:Secure", Secure,
                 std::string(kSecure[0]) + "|" + kSecure[1] + "|" + kSecure[2]).at(90, 52, 140, 10);
      w.prompt("?ARBR:DefaultAccount:Prompt", "Default Cash Account").at(8, 66);
      w.entry("?ARBR:DefaultAccount", ARBR.DefaultAccount, "@s10").at(90, 66, 60, 10);
      w.button("?LookupAccount", "...").at(152, 66, 12, 10);
      w.check("?ARBR:ReInsert", "Repetitive Insert", ARBR.ReInsert).at(90, 80);
      w.prompt("?ARBR:DateLastPosting:Prompt", "Date of Last Posting:").at(8, 94);
      w.string("?ARBR:DateLastPosting", ARBR.DateLastPosting, "@d2").at(90, 94, 60, 10);
      w.button("?OK", "OK").at(140, 106, 45, 14).def();
    });
    w.button("?Override", "Override Security Setting").at(4, 130, 90, 14).hide();
    w.prompt("?Password:Prompt", "Enter System Password:").at(4, 112).hide();
    w.entry("?EnteredPassword", EnteredPassword, "@s256").at(90, 112, 80, 10).password().hide();
    w.button("?Go", "Go").at(174, 112, 20, 10).hide();
    w.button("?Cancel", "Cancel").at(150, 130, 45, 14);
    w.button("?Help", "Help").at(200, 130, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Turns the stored number into the drop list's text. A number above 2 has no text and shows as
  // entry 0, while ARBR.Secure itself keeps its value.
  void showSecure() {
    Secure = kSecure[ARBR.Secure <= 2 ? ARBR.Secure : 0];
  }

  // The receipts of the old number move to the new one; false when one could not.
  bool moveReceipts(UShort from, UShort to) {
    // The positions are gathered before a row is written, because the update changes BatchID, the
    // very key the rows are found by, and a walk along that key could lose its place.
    std::vector<std::int64_t> rows;
    if (db::positions(rows, &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = from; },
                      [&](const ARRCPTB_Rec& r) { return r.BatchID == from; })
            .failed())
      return false;
    for (std::int64_t pos : rows) {
      // The first row that fails ends the loop with earlier rows already under the new number, so
      // the caller must refuse the save for its transaction to take them back.
      if (!db::updateAt<ARRCPTB_Rec>(pos, [&](ARRCPTB_Rec& r) {
            r.BatchID = to;
            return true;
          }))
        return false;
    }
    return true;
  }

  // True means either that nothing had to be logged or that the row went in; false means a failed
  // insert, and SaveCompanions stops on it.
  bool writeActivity(bool inserted) {
    if (GLO.LOGUSERACTIVITY != 2) return true;
    CLEAR(ULOG);
    ULOG.UserID = USERID;
    ULOG.Date = TODAY();
    ULOG.Time = CLOCK();
    ULOG.Area = "AR Receipts";
    ULOG.Activity = std::string(inserted ? "Added" : "Changed") + " receipt batch (" + std::to_string(ARBR.BatchID) + ") " +
                    ARBR.Description.clip();
    return Access::get(USERLOG).TryInsert() == Level::Benign;
  }

  // Exactly as long as the longest choice, "Disallow access to other users", which has 30
  // characters; a longer text in kSecure needs a longer field here.
  Str<30> Secure;
  // As long as a password may be.
  Str<256> EnteredPassword;
  UShort OpenedNumber = 0;

  // Static, so the remembered entries outlive the form and serve the next one opened on the same
  // thread.
  static inline thread_local FieldHistory<ARBATCHR_Rec> History;
  Window QuickWindow{"P333$QUICKWINDOW", "Update the ARBatch File"};

  struct ThisWindowClass : ProcedureWindow {
    BatchForm& p;
    explicit ThisWindowClass(BatchForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARBatchR"), p(proc) {
      relates({ARBATCHR});
      accesses({ARRCPTB, GLMASTER, CONTROL, USERLOG});
      helpTopic("UpdateARBatchR");
      autoEntry({"?ARBR:UserID", "?ARBR:Description", "?ARBR:DefaultAccount"});
      onAccepted("?LOC:Secure", [this] {
        // The list hands back text, so its position is searched for; a text that matches none of
        // the three leaves the stored number alone.
        for (Byte i = 0; i < 3; ++i)
          if (p.Secure.clip() == kSecure[i]) ARBR.Secure = i;
      });
      onAccepted("?ARBR:DefaultAccount", [this] {
        // The accept-all pass comes by this field again, and the early return keeps the account
        // list from opening in the middle of it.
        if (AcceptingAll()) return Level::Benign;
        return acceptLookupField(*this, Account) != Level::Benign ? Level::Notify : Level::Benign;
      });
      onAccepted("?LookupAccount", [this] {
        ReportFilter = "Checking Accounts";
        pressLookupButton(*this, Account);
      });
      onAccepted("?Override", [this] {
        for (const char* id : {"?Password:Prompt", "?EnteredPassword", "?Go"}) p.QuickWindow[id].unhide();
        SELECT("?EnteredPassword");
      });
      onAccepted("?Go", [this] { return overrideWithPassword(); });
      onAccepted("?EnteredPassword", [this] { return overrideWithPassword(); });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
    }

    // The system password lets another user change a protected batch.
    Level overrideWithPassword() {
      if (AcceptingAll()) return Level::Benign;
      Window& w = p.QuickWindow;
      Update();
      // Checked as a sign-in is: wrong ones counted and slowed across windows and sessions.
      const PasswordAnswer answer = confirmSystemPassword(p.EnteredPassword.clip());
      // Emptied before the message box can open, so the typed text is not held while the box
      // waits.
      p.EnteredPassword = "";
      if (answer) {
        w["?Group"].disable(false);
        w["?ARBR:BatchID"].disable(false);
        for (const char* id : {"?Password:Prompt", "?EnteredPassword", "?Go", "?Override"}) w[id].hide();
      } else {
        const std::string refusal = passwordRefusal(answer);
        MESSAGE(refusal.empty() ? std::string("Please enter the correct System Password.") : refusal, "Incorrect Password",
                ICON::Information);
        SELECT("?EnteredPassword");
      }
      p.EnteredPassword = "";
      return Level::Notify;
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(ARBATCHR));
      AddCompanionFile(ARRCPTB);
      AddCompanionFile(USERLOG);
      AddHistoryFile(ARBR, History);
      for (const char* id : {"?ARBR:BatchID", "?ARBR:UserID", "?ARBR:Description", "?ARBR:DefaultAccount", "?ARBR:ReInsert"})
        AddHistoryField(id);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding an AR Receipt Batch";
      ChangeMessage = "Changing an AR Receipt Batch";
      ViewMessage = "View Record";
      // The number and the security text are read from ARBR, so they wait until PrimeUpdate has
      // settled what it holds.
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      p.OpenedNumber = ARBR.BatchID;
      p.showSecure();
      return Level::Benign;
    }

    void PrimeFields() override {
      ARBR.UserID = USERID.str();
      ARBR.ReInsert = 1;
      ARBR.Secure = 0;
      ProcedureWindow::PrimeFields();
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      // Owner and user compare by key, so "Smith " and "SMITH" are the same person. A new batch is
      // not locked, since PrimeFields gave it the user's own id and security 0.
      if (posting::key(USERID.str()) != posting::key(ARBR.UserID.str()) && (ARBR.Secure == 1 || ARBR.Secure == 2)) {
        w["?Group"].disable();
        w["?Override"].unhide();
      }
      if (Request == ChangeRecord) {
        // A batch that holds receipts keeps its number.
        const UShort batch = ARBR.BatchID;
        ARRCPTB_Rec r;
        const db::Read holds = db::first(r, &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = batch; },
                                         [&](const ARRCPTB_Rec& row) { return row.BatchID == batch; });
        if (holds) w["?ARBR:BatchID"].disable();
      }
    }


    // Batch 0 is no batch: the hub refuses to add receipts to it, so it is never stored.
    Level TakeCompleted() override {
      if (Request != DeleteRecord && Request != ViewRecord) {
        Update();
        if (ARBR.BatchID == 0) {
          MESSAGE("Please enter a Batch ID other than 0.", "Batch ID", ICON::Exclamation);
          SELECT("?ARBR:BatchID");
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeCompleted();
    }

    // The receipts follow a new number only when the batch row itself was saved under it,
    // in the same transaction; a number another batch has refuses the save and moves nothing.
    Level SaveCompanions(bool inserted) override {
      // A batch opened as 12 and saved as 15 has its receipts moved from 12 to 15. An insert has
      // no earlier number, and 0 means none was remembered.
      if (!inserted && p.OpenedNumber != 0 && ARBR.BatchID != p.OpenedNumber &&
          !p.moveReceipts(p.OpenedNumber, ARBR.BatchID)) {
        // Told once the save's transaction has ended: nobody waits on the receipts meanwhile.
        return RefuseSave(std::string(CLIP(ERROR())) + " Saving ARRcptB");
      }
      // An insert is logged as it is; a change must differ from the stored record and have its
      // required fields filled, so OK on an untouched batch adds no row.
      if ((inserted || (RecordChanged() && RequiredFieldsFilled())) && !p.writeActivity(inserted)) return Level::Notify;
      if (!inserted) p.OpenedNumber = ARBR.BatchID;
      return ProcedureWindow::SaveCompanions(inserted);
    }

    void CallProcedure(int number, Long) override {
      if (number == 1) openProcedure("BROWSEGLMASTER");
    }

    // The three steps of a look-up: put the typed account in GLM, try to fetch it, and copy the
    // chosen account back. The 1 is the number CallProcedure answers with the ledger list.
    const LookupField Account{"?ARBR:DefaultAccount", 1, [] { GLM.Account = ARBR.DefaultAccount; },
                              [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                              [] { ARBR.DefaultAccount = GLM.Account.str(); }};
  } ThisWindow{*this};
};

}  // namespace

void UpdateARBatchR() {
  BatchForm form;
  form();
}

}  // namespace crv::ar
