/*
 * Shows the registers beside the unposted transactions of the highlighted one, and carries out
 * tagging, proof listing, posting, moving transactions and mending drawer entries. RegisterList
 * fills two queues from CSBATCH and CSHEADB; loadRegisters refills the first and goes on to
 * loadSales for the second, so a change shows once that pair has run. Tags sit in the global
 * TAGQUE while the matching claims sit in the database, so claims have to be released before the
 * queue is freed. DrawerEntryForm works on a copy of one entry and compares it with the stored row
 * inside its transaction before writing. In both classes a nested ThisWindowClass turns window
 * events into calls on the class around it.
 */
#include "pos/browsecsbatch.h"

#include <optional>
#include <string>
#include <vector>

#include "frame/listdrop.h"
#include "frame/module.h"
#include "frame/passwordcheck.h"
#include "frame/postingguard.h"
#include "frame/printmenu.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/userrights.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csdrawlog.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/ui/ui.h"
#include "pos/drawerwork.h"
#include "pos/registerwork.h"
#include "pos/salework.h"
#include "pos/sendlist.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// Tag is worked out from TAGQUE when the row is loaded, "*" or empty, and is not stored with the
// register, so a tag that changes shows after the next loadRegisters.
struct RegisterRow {
  Str<1> Tag;
  UShort BatchID = 0;
  Str<25> Description;
};
// RecordID has no column in the list. It is the key by which drawerEntry and dropOn read the full
// CSHEADB row again.
struct SaleRow {
  Long RecordID = 0;
  Date When = 0;
  Time At = 0;
  Str<3> SoldBy;
  Dec<15, 2> Total;
};

// Queue rows count from 1. GET loads the shared TAG buffer, so a call leaves TAG on the last row
// looked at, and a caller must not count on its earlier contents.
bool tagged(Long id) {
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    GET(TAGQUE, i);
    if (TAG.ID == id) return true;
  }
  return false;
}
void untag(Long id) {
  // Runs backwards because a delete moves the later rows up. With ids 4, 7, 7, untagging 7 deletes
  // row 3, then row 2, and row 1 keeps its place; a forward loop would step over the second 7.
  for (int i = TAGQUE.RECORDS(); i >= 1; --i) {
    GET(TAGQUE, i);
    if (TAG.ID == id) DELETE(TAGQUE);
  }
}
// Appends without looking for a duplicate. toggle calls this after tagged() has said no, and
// tagAll after emptying the queue, which keeps an id from standing there twice.
void tag(Long id) {
  TAG.ID = id;
  ADD(TAGQUE);
}

// The claim of register `id` set to `who` ("" releases it).
void claim(UShort id, const std::string& who) {
  // The present holder is overwritten unseen, so the question whether another user has the
  // register must be settled before the call, as toggle and tagAll do.
  if (db::update(&CSBATCH_Rec::KEYBATCHID, [id](CSBATCH_Rec& k) { k.BatchID = id; },
                 [&](CSBATCH_Rec& b) {
                   b.InUseBy = who;
                   return true;
                 })
          .failed())
    MESSAGE(std::string(CLIP(ERROR())) + " Saving CSBatch");
}

// Every tagged register's claim released, whoever holds it.
void releaseTagged() {
  // The ids are copied out first, so the database writes do not run in the middle of a walk that
  // depends on the shared TAG buffer. TAGQUE itself stays filled; callers free it afterwards,
  // since an emptied queue would leave no claims to find.
  std::vector<Long> ids;
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    GET(TAGQUE, i);
    ids.push_back(TAG.ID);
  }
  for (Long id : ids) claim(static_cast<UShort>(id), "");
}

// A drawer entry of the register list mended or taken back: its ledger account, which must
// be one the ledger holds (an entry without one holds up the register's posting), or the
// entry removed with its cash given back to the register's float. The cash was moved on a
// second user's word, so it is changed on one too, and each change is written with a record
// of it (who, confirmed by whom, when, the account and amount before and after) that the
// proof list and the history show.
class DrawerEntryForm {
 public:
  // Entry stays as it was passed in and is the yardstick for later checks, while Account is the
  // copy the user edits. Amount is shown in a string control, so it cannot be typed over.
  explicit DrawerEntryForm(const CSHEADB_Rec& entry) : Entry(entry) {
    Text = entry.BillToLine1.clip();
    Amount = Decimal(entry.Total);
    Account = entry.DrawerAccount;
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 124).icon("pos.ico");
    w.string("?Text", Text, "@s40").at(8, 6, 284, 10);
    w.prompt("?Amount:Prompt", "Amount").at(8, 22);
    w.string("?Amount", Amount, "@n-15.2").at(60, 22, 70, 10).right();
    w.prompt("?Account:Prompt", "Account").at(8, 38);
    w.entry("?Account", Account, "@s12").at(60, 38, 60, 10);
    w.button("?LookupAccount", "...").at(122, 38, 12, 10);
    w.string("?AccountDescription", AccountDescription, "@s30").at(138, 38, 154, 10);
    w.prompt("?ConfirmedBy:Prompt", "Confirmed by").at(8, 56);
    w.entry("?ConfirmedBy", ConfirmedBy, "@s3").at(60, 56, 30, 10).upr();
    w.prompt("?Password:Prompt", "Password").at(8, 70);
    w.entry("?Password", Password, "@s256").at(60, 70, 100, 10).password();
    w.button("?OK", "&OK").at(132, 102, 50, 14).def();
    w.button("?Remove", "&Remove Entry").at(8, 102, 70, 14);
    w.button("?Cancel", "&Cancel").at(188, 102, 50, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  // Looks the typed account up in the ledger and shows its name. The window events call it for the
  // name, ok() for the answer; a blank account gives false without a read.
  bool describe() {
    GLMASTER_Rec g;
    const bool found = !Account.blank() && db::find(g, &GLMASTER_Rec::KEYACCOUNT, [&](GLMASTER_Rec& k) { k.Account = Account; });
    AccountDescription = found ? g.Description.clip().substr(0, 30) : std::string();
    DISPLAY();
    return found;
  }

  // Another user's password, as the drawer window asks it; the password is not kept.
  bool confirmed() {
    // Both ids are compared in upper case, so a user cannot pass as somebody else by typing their
    // own id in another case.
    const std::string who = UPPER(ConfirmedBy.clip());
    std::string typed = Password.clip();
    // The typed password moves to a local string and the field is blanked before anything is
    // decided, so a refused attempt has to be typed again. The local copy is overwritten with
    // spaces on both ways out.
    Password = "";
    DISPLAY("?Password");
    if (who.empty() || who == UPPER(USERID.clip())) {
      typed.assign(typed.size(), ' ');
      MESSAGE(who.empty() ? "Another user must confirm the change, with their|User ID in 'Confirmed by' and their password."
                          : "The change must be confirmed by a user other than yourself.",
              "Confirmation Required", ICON::Exclamation);
      SELECT("?ConfirmedBy");
      return false;
    }
    const ar::PasswordAnswer answer = ar::confirmUserPassword(who, typed);
    typed.assign(typed.size(), ' ');
    if (answer) return true;
    // An empty refusal text stands for a plain wrong password and gets the general message;
    // otherwise the reason returned is shown as it is.
    const std::string refusal = ar::passwordRefusal(answer);
    MESSAGE(refusal.empty() ? "The user password for " + who + " is invalid." : refusal, "Invalid Password", ICON::Exclamation);
    SELECT("?Password");
    return false;
  }

  // Inside the write: the register is not another user's, and the entry is as the form read it.
  std::string stillOurs() {
    // An empty string means go ahead, anything else is the message for the user. It has to be
    // called with the transaction open, because the register may have been claimed or the entry
    // altered while the form waited for input.
    CSBATCH_Rec b;
    const UShort batch = static_cast<UShort>(Entry.BatchID);
    const db::Read r = db::find(b, &CSBATCH_Rec::KEYBATCHID, [batch](CSBATCH_Rec& k) { k.BatchID = batch; });
    if (r.failed()) return std::string(CLIP(ERROR())) + " Reading CSBatch";
    if (r && heldByAnother(b)) return "Register " + std::to_string(batch) + " is in use by user " + b.InUseBy.clip() + ".";
    CSHEADB_Rec now;
    const Long id = Entry.RecordID;
    const db::Read e = db::find(now, &CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; });
    if (e.failed()) return std::string(CLIP(ERROR())) + " Reading CSHeadB";
    // Total and account are what the form's work rests on. If the form read -40.00 and the row now
    // says -45.00, giving back 40.00 would put the float out by 5.00, so the change is refused.
    if (!e || Decimal(now.Total) != Decimal(Entry.Total) || now.DrawerAccount.clip() != Entry.DrawerAccount.clip())
      return "The entry was changed or removed meanwhile.";
    return {};
  }

  // Old values come from Entry, new ones from the caller: a mended account passes "C" with the
  // amount unchanged, a removal "R" with a blank account and zero. The row is added inside the
  // caller's transaction, so on false the caller must leave without committing.
  bool record(const char* action, const std::string& newAccount, const Decimal& newAmount) {
    CSDRAWLOG_Rec l;
    CLEAR(l);
    l.EntryID = Entry.RecordID;
    l.BatchID = Entry.BatchID;
    l.Action = action;
    l.UserID = USERID.clip();
    l.ConfirmedBy = UPPER(ConfirmedBy.clip());
    l.Date = TODAY();
    l.Time = CLOCK();
    l.OldAccount = Entry.DrawerAccount.clip();
    l.NewAccount = newAccount;
    l.OldAmount = Decimal(Entry.Total);
    l.NewAmount = newAmount;
    return bool(db::add(l));
  }

  // The account is checked first, then whether it differs at all, and only then is the password
  // asked. An unchanged account therefore closes the form without a confirmation and without a log
  // row.
  void ok() {
    ThisWindow.Update();
    if (!describe()) {
      MESSAGE(Account.blank() ? std::string("Please enter the ledger account of the cash moved.")
                              : "Account " + Account.clip() + " is not in the general ledger.",
              "Invalid Account", ICON::Exclamation);
      SELECT("?Account");
      return;
    }
    if (Account.clip() == Entry.DrawerAccount.clip()) return void(POST(EVENT::CloseWindow));  // nothing to change
    if (!confirmed()) return;
    // An empty failure means success so far. The inner block ends the transaction before the
    // message appears, so none stays open while the user reads.
    std::string failure;
    {
      db::Transaction t({CSBATCH, CSHEADB, CSDRAWLOG});
      const Long id = Entry.RecordID;
      if (!t) failure = std::string(CLIP(ERROR())) + " Saving CSHeadB";
      else failure = stillOurs();
      if (failure.empty()) {
        const db::Read r = db::update(&CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; }, [&](CSHEADB_Rec& h) {
          h.DrawerAccount = Account;
          return true;
        });
        // The order of the tests is the order of the work: the log row is tried only after the
        // update succeeded, and the commit only after the log row was added.
        if (!r || !record("C", Account.clip(), Decimal(Entry.Total)) || !t.commit())
          failure = std::string(CLIP(ERROR())) + " Saving CSHeadB";
      }
    }
    if (!failure.empty()) return void(MESSAGE(failure + "||The entry was not changed.", "Entry Not Changed", ICON::Exclamation));
    POST(EVENT::CloseWindow);
  }
  // Deletes the entry, corrects the float and adds the log row in one transaction, so that the
  // cash and its record change together.
  void remove() {
    ThisWindow.Update();
    const Decimal amount = Amount;
    // The sign tells which way the cash went. An entry of -40.00 took cash out, so removing it
    // puts 40.00 back; one of 25.00 brought cash in, so 25.00 comes out again.
    const std::string back = amount < Decimal(0) ? " is put back into the register's float." : " is taken back out of the register's float.";
    // MESSAGE returns the number of the button chosen, and 1 is Yes.
    if (MESSAGE("Remove this drawer entry?|" + currencyText(amount.abs()) + back, "Remove Drawer Entry", ICON::Question, "&Yes|&No") != 1)
      return;
    if (!confirmed()) return;
    std::string failure;
    {
      db::Transaction t({CSBATCH, CSHEADB, CSDRAWLOG});
      const Long id = Entry.RecordID;
      const UShort batch = static_cast<UShort>(Entry.BatchID);
      if (!t) failure = std::string(CLIP(ERROR())) + " Saving CSBatch";
      else failure = stillOurs();
      if (!failure.empty()) {
        // refused: nothing written
      } else if (!db::remove(&CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; })) {
        failure = std::string(CLIP(ERROR())) + " Deleting CSHeadB";
      } else if (!db::update(&CSBATCH_Rec::KEYBATCHID, [batch](CSBATCH_Rec& k) { k.BatchID = batch; }, [&](CSBATCH_Rec& b) {
                   // Subtracting the signed total undoes the entry in both directions: a float of
                   // 200.00 becomes 240.00 when -40.00 is removed, and 175.00 when 25.00 is. The
                   // float is read from the stored row, so changes made to it meanwhile are kept.
                   b.FloatAmount = Decimal(b.FloatAmount) - Decimal(Entry.Total);
                   return true;
                 })) {
        failure = std::string(CLIP(ERROR())) + " Saving CSBatch";
      } else if (!record("R", std::string(), Decimal(0)) || !t.commit()) {
        failure = std::string(CLIP(ERROR())) + " Deleting CSHeadB";
      }
    }
    if (!failure.empty()) return void(MESSAGE(failure + "||The entry was not removed.", "Entry Not Removed", ICON::Exclamation));
    POST(EVENT::CloseWindow);
  }

  // The entry as it stood when the form opened. It must not be updated from the screen: stillOurs
  // and record take the old account and amount from it.
  CSHEADB_Rec Entry;
  Str<40> Text;
  Dec<15, 2> Amount;
  Str<12> Account;
  Str<30> AccountDescription;
  Str<3> ConfirmedBy;
  Str<256> Password;  // as long as a user's password may be
  Window QuickWindow{"P81$DRAWERENTRY", "Drawer Entry"};

  // ThisWindow is declared after QuickWindow because its base is built from that window, and
  // members are built in the order they are declared.
  struct ThisWindowClass : ProcedureWindow {
    DrawerEntryForm& p;
    explicit ThisWindowClass(DrawerEntryForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateDrawerEntry"), p(proc) {
      relates({CSBATCH, CSHEADB, GLMASTER, USERFILE, CSDRAWLOG});
      onAccepted("?Account", [this] { p.describe(); });
      onAccepted("?LookupAccount", [this] {
        // Asks the account browse for a selection. The account is taken from the GLM record when
        // the browse reports completion; a cancelled lookup leaves what was typed.
        GLOBALREQUEST = SelectRecord;
        if (callProcedure("BROWSEGLMASTER") && GLOBALRESPONSE == RequestCompleted) p.Account = GLM.Account;
        p.describe();
      });
      onAccepted("?OK", [this] { p.ok(); });
      onAccepted("?Remove", [this] { p.remove(); });
      onAccepted("?Cancel", [] { POST(EVENT::CloseWindow); });
    }
    void Opened() override { p.describe(); }
    Level Kill() override {
      // Closing by Cancel does not pass through confirmed(), so a password still in the field is
      // blanked here.
      p.Password = "";
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

// Holds the two lists, their window and the actions on them. The row a user works on is found by
// its place in a queue, then read from the database by its id, so that decisions rest on the
// stored record and not on what the list last showed.
class RegisterList {
 public:
  RegisterList() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 470, 250).icon("pos.ico").resizable();
    w.group("?RegisterGroup", "Register Information").at(4, 2, 196, 226);
    // This list's dropId and the transaction list's dragId must be the same, or a dragged
    // transaction would find no place to land on a register.
    w.list("?Browse:1").at(8, 12, 188, 150).imm().from(Registers.source()).columns(Registers.formats()).dropId(ar::kRowDragId);
    w.button("?Insert", "Insert").at(8, 166, 44, 14);
    w.button("?Change", "Change").at(56, 166, 44, 14);
    w.button("?Delete", "Delete").at(104, 166, 44, 14);
    w.button("?Tag", "&Tag").at(8, 182, 44, 14);
    w.button("?TagAll", "Tag &All").at(56, 182, 44, 14);
    w.button("?UntagAll", "&Untag All").at(104, 182, 44, 14);
    w.button("?ProofList", "Proof List Tagged Registers").at(8, 198, 188, 12);
    w.button("?Post", "Post Tagged Registers").at(8, 212, 188, 12);
    w.group("?SaleGroup", "Transactions Included in Highlighted Register").at(204, 2, 262, 226);
    w.list("?Browse:2").at(208, 12, 254, 180).from(Sales.source()).columns(Sales.formats()).dragId(ar::kRowDragId);
    w.button("?SendTo", "").at(208, 196, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
    w.button("?DrawerEntry", "Drawer Entry...").at(228, 196, 70, 14).tip("Mend or remove the highlighted drawer entry");
    w.prompt("?Total:Prompt", "Total:").at(330, 198);
    w.string("?Total", Total, "@n-15.2").at(380, 198, 80, 10).right();
    w.button("?Close", "Close").at(370, 232, 45, 14);
    w.button("?Help", "Help").at(420, 232, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Refills the register list and then the transactions. The argument is a row number, not a
  // register id: with row 5 to keep and four registers left, the highlight goes to row 1. An empty
  // list gets no highlight.
  void loadRegisters(int keep = 0) {
    FREE(RegisterRows);
    db::forAll(&CSBATCH_Rec::KEYBATCHID, [&](const CSBATCH_Rec& b) {
      // The queue has one buffer that ADD appends from, so every field is set for every row; a
      // field left out would show the value of the row before.
      RegisterRow& r = RegisterRows.buffer();
      r.Tag = tagged(b.BatchID) ? "*" : "";
      r.BatchID = b.BatchID;
      r.Description = b.Description;
      RegisterRows.ADD();
    });
    const int n = RECORDS(RegisterRows);
    if (n) QuickWindow["?Browse:1"].setSelected(keep >= 1 && keep <= n ? keep : 1);
    loadSales();
  }

  // Gives a copy of the highlighted row, so later reads of the queue do not change it under the
  // caller. False means nothing is highlighted, and then out is left as it was.
  bool highlighted(RegisterRow& out) {
    const int row = CHOICE("?Browse:1");
    if (row < 1 || row > RECORDS(RegisterRows)) return false;
    RegisterRows.GET(row);
    out = RegisterRows.buffer();
    return true;
  }

  // Lists the highlighted register's transactions and adds up their DrawerAmount, not the Total
  // shown in the rows: one with a Total of 100.00 and a DrawerAmount of 60.00 adds 60.00. With no
  // register highlighted the list is empty and the total 0.
  void loadSales() {
    FREE(SaleRows);
    Total = 0;
    RegisterRow r;
    if (highlighted(r)) {
      const ULong id = r.BatchID;
      Decimal drawer;
      // Starts at the register's first header by key and goes on while the BatchID matches, which
      // relies on the key keeping one register's headers together.
      db::forEach(
          &CSHEADB_Rec::KEYBATCHID, [id](CSHEADB_Rec& k) { k.BatchID = id; }, [id](const CSHEADB_Rec& h) { return h.BatchID == id; },
          [&](const CSHEADB_Rec& h) {
            // Suspended and still open sales are left out of the rows and of the sum alike.
            if (h.Suspended || isOpenSale(h)) return;
            SaleRow& s = SaleRows.buffer();
            s.RecordID = h.RecordID;
            s.When = h.Date;
            s.At = h.Time;
            s.SoldBy = h.SoldBy;
            s.Total = Decimal(h.Total);
            drawer += Decimal(h.DrawerAmount);
            SaleRows.ADD();
          });
      Total = drawer;
    }
    QuickWindow["?SendTo"].disable(RECORDS(SaleRows) == 0);
    DISPLAY();
  }

  // ---- tags and claims -----------------------------------------------------------------------
  void toggle() {
    // Changes the tag and the claim of the highlighted register together, so TAGQUE can later tell
    // which claims to release.
    RegisterRow r;
    if (!highlighted(r)) return;
    const int row = CHOICE("?Browse:1");
    CSBATCH_Rec b;
    // The register is read again because its holder may have changed since the list was filled.
    if (!db::find(b, &CSBATCH_Rec::KEYBATCHID, [&](CSBATCH_Rec& k) { k.BatchID = r.BatchID; })) return;
    if (!tagged(r.BatchID)) {
      const std::string holder = b.InUseBy.clip();
      // The question is put when the holder is another user who is still signed on. A claim left
      // by someone no longer signed on is taken over without asking; otherwise button 2, Proceed,
      // is needed to go on.
      if (heldByAnother(b) && ar::userSignedOn(holder) &&
          MESSAGE("This register is flagged as being in use by user|" + holder + ".  If you suspect that user " + holder +
                      "|is not currently using this register, please check.|If you are certain there are no other users "
                      "entering |or posting in this register, you may select Proceed.",
                  "Register In Use", ICON::Exclamation, "&Cancel|&Proceed") != 2)
        return;
      claim(r.BatchID, USERID.clip());
      tag(r.BatchID);
    } else {
      claim(r.BatchID, "");
      untag(r.BatchID);
    }
    loadRegisters(row);
  }

  // Stricter than toggle: one register held by another user stops the whole action, whether or not
  // that user is signed on, and there is no choice to proceed.
  void tagAll() {
    bool held = false;
    db::forAll(&CSBATCH_Rec::KEYBATCHID, [&](const CSBATCH_Rec& b) {
      if (heldByAnother(b)) held = true;
    });
    if (held) {
      MESSAGE("At least one register is currently in use by another user", "Cannot Tag All", ICON::Exclamation);
      return;
    }
    // Emptied first, so registers already tagged do not get a second row.
    FREE(TAGQUE);
    for (const RegisterRow& r : RegisterRows) {
      claim(r.BatchID, USERID.clip());
      tag(r.BatchID);
    }
    loadRegisters(CHOICE("?Browse:1"));
  }

  void untagAll() {
    // Must come before the FREE, as the ids to release are read from the queue.
    releaseTagged();
    FREE(TAGQUE);
    loadRegisters(CHOICE("?Browse:1"));
  }

  // The highlighted transaction, when it is a drawer entry: its account mended, or the entry
  // taken back.
  void drawerEntry() {
    const int row = CHOICE("?Browse:2");
    if (row < 1 || row > RECORDS(SaleRows)) return;
    SaleRows.GET(row);
    const Long id = SaleRows.buffer().RecordID;
    CSHEADB_Rec h;
    // The form is given the row as stored now, not the values in the list. An entry removed
    // meanwhile is not found, and nothing opens.
    if (!db::find(h, &CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; })) return;
    if (!isDrawerEntry(h)) {
      MESSAGE("The highlighted transaction is a sale, not a drawer entry.", "Not a Drawer Entry", ICON::Asterisk);
      return;
    }
    if (!mayManageRegisters("change or remove |the drawer entries of Cash Registers")) return;
    CSBATCH_Rec b;
    const UShort batch = static_cast<UShort>(h.BatchID);
    // Tells the user early, before the form is filled in. The form asks the same again inside its
    // transaction, since the register can be claimed while it is open.
    if (db::find(b, &CSBATCH_Rec::KEYBATCHID, [batch](CSBATCH_Rec& k) { k.BatchID = batch; }) && heldByAnother(b)) {
      MESSAGE("This register is in use by user " + b.InUseBy.clip() + ".|Its drawer entries cannot be changed while another "
              "user holds it.",
              "Register In Use", ICON::Exclamation);
      return;
    }
    DrawerEntryForm f(h);
    f();
    // A removed entry changes both the list and the total, so both are read again even after a
    // cancel.
    loadRegisters(CHOICE("?Browse:1"));
  }

  // "Send List Contents To...": the transactions of the highlighted register.
  void sendTo() {
    // Reached from the button and from the right-click menu, so the empty list is tested here as
    // well as by disabling the button.
    RegisterRow r;
    if (RECORDS(SaleRows) == 0 || !highlighted(r)) return;
    sendListContents(QuickWindow, "?Browse:2",
                     "Unposted Receipts in register (" + std::to_string(r.BatchID) + ") " + r.Description.str());
  }

  // The proof list's right-click menu: preview, or print straight to the printer this once.
  void proofListMenu() {
    const int choice = POPUP(ar::kPrintMenu);
    if (choice != ar::PrintPreview && choice != ar::PrintDirect) return;
    if (choice == ar::PrintDirect) GLO.PRINTPREVIEW = 0;
    proofList();
  }

  // ---- posting and the proof list ------------------------------------------------------------
  void proofList() {
    if (TAGQUE.RECORDS() == 0) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE("You have not tagged any registers for Proof Listing.", "No Tagged Registers", ICON::Exclamation);
      return;
    }
    callProcedure("PrintCSProofList");
    // Printing straight to the printer is for one run: a 0 set by proofListMenu goes back to 1
    // once the report returns, and the next proof list is previewed again.
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  }

  // Checks the user's right, then that something is tagged, and then hands over to the posting
  // guard. When the guard's answer is false, tags and claims stay as they are, so the run can be
  // started again on the same registers.
  void post() {
    if (!mayManageRegisters("post |Cash Registers")) return;
    if (TAGQUE.RECORDS() == 0) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE("You have not tagged any registers for Posting.", "No Tagged Registers", ICON::Exclamation);
      return;
    }
    if (ar::PostingGuard(ar::PostingRunName::Registers, PostRun::RegisterBatches)) {
      // Posted: the claims of the posted registers go with their tags.
      releaseTagged();
      FREE(TAGQUE);
      loadRegisters(CHOICE("?Browse:1"));
    }
  }

  // Change and Delete load the highlighted register into the global CSB before the form runs.
  // Insert skips this, so it also works with an empty list.
  void openForm(Long request) {
    RegisterRow r;
    if (request != InsertRecord) {
      if (!highlighted(r)) return;
      if (!db::find(CSB, &CSBATCH_Rec::KEYBATCHID, [&](CSBATCH_Rec& k) { k.BatchID = r.BatchID; })) return;
    }
    // The 1 comes back as the number in CallProcedure, which opens the register form.
    ThisWindow.Run(1, request);
    loadRegisters(CHOICE("?Browse:1"));
  }

  // A transaction dropped on a register moves there; with Ctrl a copy with its lines goes.
  void dropOn(int registerRow, bool copy) {
    // Both positions are row numbers counted from 1 and are checked before use. The source is the
    // highlighted transaction, the target the register row under the drop.
    const int saleRow = CHOICE("?Browse:2");
    if (saleRow < 1 || saleRow > RECORDS(SaleRows) || registerRow < 1 || registerRow > RECORDS(RegisterRows)) return;
    SaleRows.GET(saleRow);
    RegisterRows.GET(registerRow);
    const Long id = SaleRows.buffer().RecordID;
    const ULong target = RegisterRows.buffer().BatchID;
    // Money moves from one register to another: the registers' own rule, as for a change.
    if (!mayManageRegisters("move transactions |between Cash Registers")) return;
    // Read ahead of the transaction to learn which register the sale is in now. That one and the
    // target are both tested, because a move changes what each of them holds.
    CSHEADB_Rec moved;
    if (!db::find(moved, &CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; })) return;
    for (const ULong reg : {ULong(moved.BatchID), target}) {
      CSBATCH_Rec b;
      if (db::find(b, &CSBATCH_Rec::KEYBATCHID, [reg](CSBATCH_Rec& k) { k.BatchID = static_cast<UShort>(reg); }) && heldByAnother(b))
        return void(MESSAGE("Register " + std::to_string(reg) + " is in use by user " + b.InUseBy.clip() +
                                ".|Its transactions cannot be moved while another user holds it.",
                            "Register In Use", ICON::Exclamation));
    }
    db::Transaction t({CSHEADB, CSDETB});
    if (!t) return;
    // Read again inside the transaction, so a copy is made from the row as it stands at the time
    // of writing.
    CSHEADB_Rec h;
    if (!db::find(h, &CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; })) return;
    if (copy) {
      std::vector<CSDETB_Rec> lines;
      db::collect(lines, &CSDETB_Rec::KEYHEADERID, [id](CSDETB_Rec& k) { k.HeaderID = id; },
                  [id](const CSDETB_Rec& d) { return d.HeaderID == id; });
      // A zero id makes the header a new record. It is added before its lines because they need
      // the number it is given: copying sale 120 might give 121, and each copied line then gets
      // HeaderID 121 and a new id of its own.
      h.RecordID = 0;
      h.BatchID = target;
      if (!db::add(h)) return void(MESSAGE(std::string(CLIP(ERROR())) + " Inserting CSHeadB"));
      for (CSDETB_Rec& d : lines) {
        d.DetailID = 0;
        d.HeaderID = h.RecordID;
        if (!db::add(d)) return void(MESSAGE(std::string(CLIP(ERROR())) + " Inserting CSDetB"));
      }
    } else if (!db::update(&CSHEADB_Rec::KEYRECORDID, [id](CSHEADB_Rec& k) { k.RecordID = id; }, [target](CSHEADB_Rec& x) {
                 // A move changes the header alone. The lines hang on the header's id, which stays
                 // the same, so they go along without being touched.
                 x.BatchID = target;
                 return true;
               })) {
      return void(MESSAGE(std::string(CLIP(ERROR())) + " Saving CSHeadB"));
    }
    t.commit();
    // Drops every tag and releases the claims that go with them, and it also reloads both lists.
    untagAll();
  }

  // Each queue is declared ahead of the list built from it, and the window ahead of ThisWindow;
  // changing this order would hand over members not yet built.
  Queue<RegisterRow> RegisterRows;
  ar::QueueList<RegisterRow> Registers{RegisterRows,
                                       {
                                           ar::TagColumn(&RegisterRow::Tag),
                                           ar::Column(&RegisterRow::BatchID, "Number", 30).right().pic("@n_6"),
                                           ar::Column(&RegisterRow::Description, "Description", 120).pic("@s25"),
                                       }};
  Queue<SaleRow> SaleRows;
  ar::QueueList<SaleRow> Sales{SaleRows,
                               {
                                   ar::Column(&SaleRow::When, "Date", 50).pic("@d1b"),
                                   ar::Column(&SaleRow::At, "Time", 50).pic("@t7"),
                                   ar::Column(&SaleRow::SoldBy, "User", 30).pic("@s3"),
                                   ar::Column(&SaleRow::Total, "Total", 70).right().pic("@n-15.2"),
                               }};
  Dec<15, 2> Total;
  Window QuickWindow{"P81$QUICKWINDOW", "Cash Register Transactions"};

  // Button presses are bound in the constructor; keys, right clicks and drops go through
  // TakeEvent.
  struct ThisWindowClass : ProcedureWindow {
    RegisterList& p;
    explicit ThisWindowClass(RegisterList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseCSBatch"), p(proc) {
      relates({CSBATCH, CSHEADB, CSDETB, CSDRAWLOG, NETUSER});
      helpTopic("html/POS_Process_Cash_Register.htm");
      onNewSelection("?Browse:1", [this] { p.loadSales(); });
      onAccepted("?Tag", [this] { p.toggle(); });
      onAccepted("?TagAll", [this] { p.tagAll(); });
      onAccepted("?UntagAll", [this] { p.untagAll(); });
      onAccepted("?ProofList", [this] { p.proofList(); });
      onAccepted("?Post", [this] { p.post(); });
      onAccepted("?Insert", [this] { p.openForm(InsertRecord); });
      onAccepted("?Change", [this] { p.openForm(ChangeRecord); });
      // The register form's Delete is the register's own rule (its right, what it holds, its record).
      onAccepted("?Delete", [this] { p.openForm(DeleteRecord); });
      onAccepted("?SendTo", [this] { p.sendTo(); });
      onAccepted("?DrawerEntry", [this] { p.drawerEntry(); });
      onAccepted("?Close", [] { POST(EVENT::CloseWindow); });
      rowOpens("?Browse:1", "?Change");
      rowOpens("?Browse:2", "?DrawerEntry");
    }
    Level SetUp() override {
      // TAGQUE is global, so rows left by other code would show up as tags here. They are not
      // known to be registers claimed by this window, so no claim is released for them.
      FREE(TAGQUE);
      return Level::Benign;
    }
    void Opened() override { p.loadRegisters(); }
    // Each key alerted here has its branch in TakeEvent; adding one without the other has no
    // effect.
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::Insert);
      p.QuickWindow["?Browse:1"].alert(KEY::Space);
      p.QuickWindow["?Browse:2"].alert(KEY::MouseRight);
      p.QuickWindow["?ProofList"].alert(KEY::MouseRight);
    }
    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      // The flag is cleared before the reload, so one written entry gives one reload. There is no
      // return here, so the event at hand is still dealt with below.
      if (DrawerEntryWritten) {
        DrawerEntryWritten = false;
        p.loadRegisters(CHOICE("?Browse:1"));
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Insert) {
        // Posts the button's own event instead of calling openForm, so key and button take the
        // same path.
        POST(EVENT::Accepted, "?Insert");
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Space && ev.field == p.QuickWindow.feq("?Browse:1")) {
        p.toggle();
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && ev.field == p.QuickWindow.feq("?Browse:2")) {
        if (sendToChosen(RECORDS(p.SaleRows) > 0)) p.sendTo();
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::MouseRight && ev.field == p.QuickWindow.feq("?ProofList")) {
        p.proofListMenu();
        return Level::Notify;
      }
      // A drop on a register row carries the row number and whether a copy is wanted. Like the
      // keys above it ends here with Notify and does not reach the base class.
      if (const std::optional<ar::RowDrop> drop = ar::droppedOnRow(p.QuickWindow, "?Browse:1")) {
        p.dropOn(drop->row, drop->copy);
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
    Level Kill() override {
      // Tags still set when the window closes have claims behind them; left in place, these would
      // keep the registers marked as in use. Release first, then free.
      releaseTagged();
      FREE(TAGQUE);
      return ProcedureWindow::Kill();
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) callProcedure("UpdateCSBatch");
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseCSBatch() {
  RegisterList w;
  w();
}

}  // namespace crv::pos
