/*
 * Runs the form on which a user adds, changes or deletes one invoice batch. The controls are bound
 * straight to the shared ARB record, so typing, priming and saving work on the same buffer. SetUp
 * turns away a refused deletion and snapshots the record, PrimeFields fills a new batch, and
 * Opened locks what this user may not edit. TakeAccepted then answers the buttons and the
 * password, TakeCompleted checks the number, and SaveCompanions adds the activity line to the
 * save.
 */
#include "invoices/updatearbatch.h"

#include <string>
#include <utility>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/passwordcheck.h"
#include "frame/procedurewindow.h"
#include "invoices/invoicestate.h"
#include "platform/abc/abc.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// Labels alternate with the value stored in ARB.Secure. Opened and mayBeDeleted test for nonzero,
// so 1 and 2 restrict the batch alike on this form.
constexpr const char* kSecurity = "Allow access to other users|#0|Disallow access to other users|#1|Hide from other users|#2";
constexpr const char* kTypes = "Trade Invoice|#T|Progress Billing|#P|T&M Billing|#M";

// Member order matters: ThisWindow is built from QuickWindow, so it is declared after it. Both
// exist before the constructor body adds the controls, which is why control numbers are looked up
// from SetUp on and not in ThisWindow's constructor.
class BatchForm {
 public:
  BatchForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 250, 214);
    w.prompt("?ARB:BatchID:Prompt", "Batch ID").at(8, 8);
    w.entry("?ARB:BatchID", ARB.BatchID, "@n_6b").at(90, 8, 40, 10).right();
    // Opened and unlock switch this group as one. Batch ID, the posting date and the buttons lie
    // outside it and are handled separately.
    Control& settings = w.group("?Settings").at(4, 20, 242, 150);
    w.within(settings, [&] {
      w.prompt("?ARB:UserID:Prompt", "User ID").at(8, 24);
      w.entry("?ARB:UserID", ARB.UserID, "@s10").at(90, 24, 50, 10).upr();
      w.prompt("?ARB:Description:Prompt", "Description").at(8, 38);
      w.entry("?ARB:Description", ARB.Description, "@s25").at(90, 38, 110, 10);
      w.prompt("?Security:Prompt", "Security").at(8, 52);
      w.dropList("?ARB:Secure", ARB.Secure, kSecurity).at(90, 52, 140, 10);
      w.check("?ARB:ReInsert", "Repetitive Insert", ARB.ReInsert).at(90, 66);
      w.check("?ARB:WarnPrepaid", "Warn of Pre-paid Invoices", ARB.WarnPrepaid).at(90, 78);
      w.check("?ARB:RelieveInventory", "Relieve Inventory", ARB.RelieveInventory).at(90, 90);
      w.prompt("?ARB:ARAccount:Prompt", "Default A/R Account").at(8, 104);
      w.entry("?ARB:ARAccount", ARB.ARAccount, "@s12").at(90, 104, 60, 10);
      w.button("?LookupAccount", "...").at(152, 104, 12, 10);
      w.prompt("?ARB:DefaultInvoiceType:Prompt", "Default Invoice Type").at(8, 118);
      w.dropList("?ARB:DefaultInvoiceType", ARB.DefaultInvoiceType, kTypes).at(90, 118, 90, 10);
      w.check("?ARB:Repeating", "Repeating Batch", ARB.Repeating).at(90, 132);
      w.prompt("?Frequency:Prompt", "Frequency").at(8, 146);
      // Stores 0 for days or 1 for months. The two number entries below stand on the rows of their
      // radio buttons, Frequency beside Days and Frequency2 beside Months.
      Control& freq = w.option("?ARB:FrequencyType", "", ARB.FrequencyType).at(90, 144, 150, 22);
      w.within(freq, [&] {
        w.radio("?Days", "Days", 0).at(130, 146);
        w.radio("?Months", "Months", 1).at(130, 158);
      });
      w.entry("?ARB:Frequency", ARB.Frequency, "@n3").at(90, 146, 30, 10);
      w.entry("?ARB:Frequency2", ARB.Frequency2, "@n2").at(90, 158, 30, 10);
    });
    w.prompt("?ARB:DateLastPosting:Prompt", "Date of Last Posting").at(8, 174);
    w.entry("?ARB:DateLastPosting", ARB.DateLastPosting, "@d1b").at(90, 174, 50, 10);
    // The password controls start hidden and appear in two steps: Opened shows ?Override for a
    // locked batch, and pressing that shows the prompt, the entry and ?Go.
    w.prompt("?Password:Prompt", "Enter System Password:").at(8, 188).hide();
    w.entry("?Password", Password, "@s256").at(90, 188, 80, 10).password().hide();
    w.button("?Go", "Go").at(174, 188, 20, 10).hide();
    w.button("?Override", "Override Security Setting").at(8, 198, 90, 12).hide();
    w.button("?OK", "&OK").at(100, 198, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(148, 198, 45, 14);
    w.button("?Help", "Help").at(196, 198, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Looks for one invoice by key instead of counting them. It reads into a record of its own, one
  // per thread, so the invoice another procedure is working on is not overwritten.
  static bool batchHasInvoices(UShort batch) {
    static thread_local ARINVB_Rec row;
    const db::File f(row);
    if (!db::isOpen(f) && !OPEN(f)) return false;
    // The lowest values go in first, so any further parts of the key start ahead of the batch's
    // first invoice.
    CLEAR(row, -1);
    row.BatchNo = std::to_string(batch);
    SET(row.KEYBATCHNO, row.KEYBATCHNO);
    // NEXT returns the first invoice at or after the start, which may belong to another batch.
    // With no invoice in batch 12 it could land on batch 13 or, the key being text, on 120;
    // comparing the whole number rejects both.
    const bool any = NEXT(f) && row.BatchNo.clip() == std::to_string(batch);
    // Reaching the end of the file leaves an error behind, which later code reading ERROR() could
    // take for its own.
    clearError();
    return any;
  }

  // A batch goes without its invoices only: the batch list deletes them first (with its own
  // questions); a batch choice that opens this form to delete a batch that still holds
  // invoices, or another owner's restricted batch, is refused, or its invoices would be left
  // in a batch that no longer exists.
  static bool mayBeDeleted() {
    // The owner passes whatever Secure holds, and 0 lets other users through to the invoice test
    // as well.
    if (ARB.UserID.clip() != USERID.clip() && ARB.Secure != 0) {
      MESSAGE("This batch can only be deleted by user " + ARB.UserID.clip() + ".", "Unable to Delete Batch",
              ICON::Information);
      return false;
    }
    if (!batchHasInvoices(ARB.BatchID)) return true;
    MESSAGE("This batch holds unposted invoices.|Delete them in the invoice list before deleting the batch.",
            "Unable to Delete Batch", ICON::Information);
    return false;
  }

  // Undoes the locks on the window and leaves ARB alone: owner and Secure keep their values, so
  // the batch is locked again the next time another user opens it, unless they are edited.
  void unlock() {
    Window& w = QuickWindow;
    w["?Settings"].enable();
    w["?ARB:BatchID"].enable();
    for (const char* id : {"?Password:Prompt", "?Password", "?Go", "?Override"}) w[id].hide();
  }

  // The system password, checked as a sign-in is (wrong ones counted and slowed across
  // windows and sessions).
  PasswordAnswer passwordRight() { return confirmSystemPassword(Password.clip()); }

  // As long as a password may be.
  Str<256> Password;
  UShort OriginalBatch = 0;
  // The bytes of ARB as they stood when editing began; SaveCompanions compares against them to
  // tell a real change from a plain OK.
  std::string OriginalText;
  CaseChoices Case{std::vector<CaseChoices::Field>{CaseChoices::Field{"?ARB:Description", "ARB:Description"}}};
  // Static, so it outlives a single form and the next one opened on the same thread finds the
  // earlier values.
  static inline thread_local FieldHistory<ARBATCH_Rec> History;

  Window QuickWindow{"P86$QUICKWINDOW", "Update the ARBatch File"};

  struct ThisWindowClass : ProcedureWindow {
    BatchForm& p;
    explicit ThisWindowClass(BatchForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARBatch"), p(proc) {
      relates({ARBATCH, ARCUST, CONTROL, GLMASTER, USERLOG});
      accesses({ARINVB});
      helpTopic("html/AR_Invoices.htm#batch_management");
      autoEntry({"?ARB:ARAccount", "?ARB:Description", "?ARB:UserID"});
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(ARBATCH));
      // Needed because SaveCompanions writes the activity line to this file during the save.
      AddCompanionFile(USERLOG);
      AddHistoryFile(ARB, History);
      for (const char* id : {"?ARB:BatchID", "?ARB:UserID", "?ARB:Description", "?ARB:ReInsert", "?ARB:WarnPrepaid",
                             "?ARB:RelieveInventory", "?ARB:ARAccount", "?ARB:DefaultInvoiceType", "?ARB:Repeating",
                             "?ARB:Frequency", "?ARB:Frequency2", "?ARB:FrequencyType", "?ARB:DateLastPosting"})
        AddHistoryField(id);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding an AR Invoice Batch";
      ChangeMessage = "Changing an AR Invoice Batch";
      ViewMessage = "View Record";
      // Tested before PrimeUpdate, so a refused deletion ends here with no update begun.
      if (Request == DeleteRecord && !p.mayBeDeleted()) return Level::Notify;
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      p.OriginalBatch = ARB.BatchID;
      // Taken after PrimeUpdate, or whatever that puts into ARB would later count as a change by
      // the user.
      p.OriginalText = std::string(reinterpret_cast<const char*>(&ARB), sizeof(ARB));
      return Level::Benign;
    }

    void PrimeFields() override {
      ARB.UserID = USERID;
      ARB.DefaultInvoiceType = "T";
      ARB.WarnPrepaid = 1;
      ARB.ReInsert = 1;
      // A new batch goes to the end of the users' order.
      db::View last(ARBATCH);
      // Descending order puts the highest SortID first, so one read is enough: a highest of 7
      // gives the new batch 8, and an empty file gives 1.
      last.setOrder("-ARB:SortID");
      // The view reads its row into ARB itself. Without this copy the new batch would take on the
      // settings of the last one.
      const ARBATCH_Rec keep = ARB;
      ULong sort = 1;
      if (last.open() && last.next()) sort = ARB.SortID + 1;
      last.close();
      ARB = keep;
      ARB.SortID = sort;
      ProcedureWindow::PrimeFields();
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      p.Case.Apply(w);
      // Invoices refer to their batch by its number, so the number is closed to editing while the
      // batch has some.
      if (Request == ChangeRecord && batchHasInvoices(ARB.BatchID)) w["?ARB:BatchID"].disable();
      // The same ownership test as in mayBeDeleted. A new batch passes it, since PrimeFields makes
      // the current user its owner.
      if (ARB.UserID.clip() != USERID.clip() && ARB.Secure != 0) {
        w["?Settings"].disable();
        w["?Override"].unhide();
      }
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        // A result of 0 or more means the popup dealt with the click, so the event goes no
        // further.
        if (ev.key == KEY::MouseRight && EditFieldPopup("") >= 0) return Level::Notify;
        if (ev.key == KEY::Ctrl + KEY::MouseLeft && p.Case.TakeClick(p.QuickWindow, ev.field)) return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?Override")) {
        for (const char* id : {"?Password:Prompt", "?Password", "?Go"}) w[id].unhide();
        SELECT("?Password");
      } else if (f == w.feq("?Password") && !AcceptingAll()) {
        // Leaving the password field runs the same check as pressing ?Go. The AcceptingAll test
        // keeps a pass over all the fields from starting a password check.
        POST(EVENT::Accepted, "?Go");
      } else if (f == w.feq("?Go") && !AcceptingAll()) {
        const PasswordAnswer answer = p.passwordRight();
        // Emptied as soon as it is checked, so the typed text is not held while the message is up.
        p.Password = "";
        if (answer) {
          p.unlock();
        } else {
          const std::string refusal = passwordRefusal(answer);
          // A refusal with a text of its own is shown as it is; an empty one gets the general
          // wording.
          MESSAGE(refusal.empty() ? std::string("Please enter the correct System Password.") : refusal, "Incorrect Password",
                  ICON::Information);
          SELECT("?Password");
        }
        p.Password = "";
        DISPLAY("?Password");
      } else if (f == w.feq("?ARB:ARAccount") && !AcceptingAll()) {
        // Returning here skips the base handling, so an account that fails the look-up is not
        // taken as accepted.
        if (acceptLookupField(*this, Account) != Level::Benign) return Level::Notify;
      } else if (f == w.feq("?LookupAccount")) {
        // Set before the press, because the account list can open through CallProcedure before
        // control comes back here.
        ReportFilter = "Receivable Accounts";
        pressLookupButton(*this, Account);
      } else if (f == w.feq("?Help")) {
        PRESSKEY(KEY::F1);
      }
      return ProcedureWindow::TakeAccepted();
    }

    // The activity line is written with the batch, in the save's one transaction: a batch is
    // never saved without its line, nor a line kept for a batch that was not saved.
    Level SaveCompanions(bool inserted) override {
      if (GLO.LOGUSERACTIVITY == 2) {
        // Compares raw bytes, so a difference in any field of the record counts.
        const bool changed = std::string(reinterpret_cast<const char*>(&ARB), sizeof(ARB)) != p.OriginalText;
        std::string text;
        if (inserted) text = "Added invoice batch (";
        else if (changed) text = "Changed invoice batch (";
        // The text stays empty when an existing batch is saved unchanged, and no line is written.
        // A new batch 12 described as March gives "Added invoice batch (12) March".
        if (!text.empty() && !logInvoiceActivity(text + std::to_string(ARB.BatchID) + ") " + ARB.Description.clip())) {
          // Told once the save's transaction has ended: nobody waits on the batches meanwhile.
          return RefuseSave(ERROR() + " Inserting UserLog");
        }
      }
      return ProcedureWindow::SaveCompanions(inserted);
    }

    // Batch 0 is no batch: the batch list refuses to enter invoices into it, so it is never
    // stored.
    Level TakeCompleted() override {
      if (Request != DeleteRecord && Request != ViewRecord) {
        // Brings what is on the screen into ARB first, so the test below sees the number as typed.
        Update();
        if (ARB.BatchID == 0) {
          MESSAGE("Please enter a Batch ID other than 0.", "Batch ID", ICON::Exclamation);
          SELECT("?ARB:BatchID");
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeCompleted();
    }

    void CallProcedure(int number, Long) override {
      // 1 is the procedure number given to Account below.
      if (number == 1) openProcedure("BROWSEGLMASTER");
    }

    // The three functions work in turn: copy the typed account into the ledger record, fetch by
    // that key, and copy the account found back into the batch.
    const LookupField Account{"?ARB:ARAccount", 1, [] { GLM.Account = ARB.ARAccount; },
                              [] { return Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign; },
                              [] { ARB.ARAccount = GLM.Account; }};
  } ThisWindow{*this};
};

}  // namespace

void UpdateARBatch() {
  BatchForm form;
  form();
}

}  // namespace crv::ar
