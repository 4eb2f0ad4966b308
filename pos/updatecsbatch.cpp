/*
 * Adds, changes and deletes cash registers, and offers lists to pick a register or a user from.
 * The register form edits the global CSB buffer directly, so a caller loads the record there and
 * sets GLOBALREQUEST before the form runs, as the register list does. Cash moved in the form
 * changes the float at once but its drawer entries stay in memory until the register is saved,
 * when they are written together with a log row. Each entry point leaves its outcome in
 * GLOBALRESPONSE.
 */
#include "pos/updatecsbatch.h"

#include <string>
#include <utility>
#include <vector>

#include "frame/browselist.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdrawlog.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"
#include "pos/drawerwork.h"
#include "pos/registerwork.h"
#include "pos/sendlist.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

class RegisterForm {
 public:
  RegisterForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 130).icon("pos.ico");
    w.prompt("?CSB:BatchID:Prompt", "Register ID").at(8, 8);
    w.entry("?CSB:BatchID", CSB.BatchID, "@n_6b").at(90, 8, 40, 10).right();
    w.prompt("?CSB:UserID:Prompt", "User ID").at(8, 22);
    w.entry("?CSB:UserID", CSB.UserID, "@s10").at(90, 22, 60, 10);
    w.prompt("?CSB:Description:Prompt", "Description").at(8, 36);
    w.entry("?CSB:Description", CSB.Description, "@s25").at(90, 36, 140, 10).cap();
    w.prompt("?CSB:FloatAmount:Prompt", "Float Amount").at(8, 50);
    // The float is shown as text, not as an entry, so in this form it moves through the two cash
    // buttons and each movement gets its drawer entry.
    w.string("?CSB:FloatAmount", CSB.FloatAmount, "@n-15.2").at(90, 50, 60, 10).right();
    w.button("?AddCash", "Add Cash").at(160, 48, 70, 12);
    w.button("?RemoveCash", "Remove Cash").at(160, 62, 70, 12);
    w.prompt("?CSB:DateLastPosting:Prompt", "Date of Last Posting:").at(8, 80);
    w.string("?CSB:DateLastPosting", CSB.DateLastPosting, "@D1B").at(90, 80, 60, 10);
    w.button("?OK", "OK").at(90, 108, 45, 14).def();
    w.button("?Cancel", "Cancel").at(140, 108, 45, 14);
    w.button("?Help", "Help").at(190, 108, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // A confirmed movement of cash becomes a drawer entry beside the register's sales. The
  // register and its entries are one document: the float moves in the form and the entries
  // wait for its save, written with the register under its id as saved, or not at all.
  void moveCash(bool add) {
    // Brings what is typed on the screen into CSB first, because the entry made below takes its
    // register id from there.
    ThisWindow.Update();
    // A movement that is not confirmed leaves no entry behind.
    if (!adjustDrawer(add ? 'A' : 'R', true)) return;
    Entries.push_back(drawerEntry(CSB.BatchID, add));
    DISPLAY("?CSB:FloatAmount");
  }

  std::vector<CSHEADB_Rec> Entries;  // cash moved, not saved yet
  std::string SaveRefusal;           // why the save was refused, told once its transaction ended
  // SaveCompanions compares CSB with this copy to decide whether the save has anything to log, and
  // hands it over as the old state.
  CSBATCH_Rec Before{};              // the register as the form opened it

  Window QuickWindow{"P116$QUICKWINDOW", "Register"};

  // Runs the form in steps: SetUp decides whether the window may open, Opened locks the id if it
  // is in use, TakeCompleted checks the id and starts the save, SaveCompanions writes the rows
  // that go with it, and Kill reports cash entries that were saved.
  struct ThisWindowClass : ProcedureWindow {
    RegisterForm& p;
    explicit ThisWindowClass(RegisterForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateCSBatch"), p(proc) {
      relates({CSBATCH, CSHEADB, CSDRAWLOG});
      // These are the two files SaveCompanions writes beside the register: drawer entries go to
      // CSHEADB and the record of the change to CSDRAWLOG.
      AddCompanionFile(CSHEADB);
      AddCompanionFile(CSDRAWLOG);
      helpTopic("html/POS_Process_Cash_Register.htm#UpdateRegister");
      autoEntry({"?CSB:UserID", "?CSB:Description"});
      fieldNavigation({"?OK"});
      onAccepted("?AddCash", [this] { p.moveCash(true); });
      onAccepted("?RemoveCash", [this] { p.moveCash(false); });
    }
    Level SetUp() override {
      // A register holds money: deleting it goes through the register's own rule, and the
      // window never opens for it.
      if (Request == DeleteRecord) {
        // The answer is set by hand because the form's normal save path is not run for a delete.
        Response = deleteRegister(CSB.BatchID) ? RequestCompleted : RequestCancelled;
        return Level::Notify;
      }
      if (Request == ChangeRecord && !mayManageRegisters("change |Cash Registers")) return Level::Notify;
      AddUpdateFile(Relate::get(CSBATCH));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Register";
      ChangeMessage = "Changing a Register";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // Checked before the window opens, so nobody types changes into a register that another user
      // holds.
      if (Request == ChangeRecord && heldByAnother(CSB)) {
        MESSAGE("This register is in use by user " + CSB.InUseBy.clip() + ".|It cannot be changed while another user "
                "holds it.",
                "Register In Use", ICON::Exclamation);
        return Level::Notify;
      }
      // Taken after PrimeUpdate, so for a new register it holds the primed fields and not what the
      // buffer held earlier.
      p.Before = CSB;
      return Level::Benign;
    }
    void PrimeFields() override {
      // A new register starts out under the signed-on user, who can still be replaced in the
      // entry.
      CSB.UserID = USERID.clip();
      ProcedureWindow::PrimeFields();
    }
    // CSHEADB rows refer to their register by BatchID. Once one exists under this id, the id is
    // locked on a change, since a new number would leave those rows under the old one. With no
    // such row the id stays open to editing.
    void Opened() override {
      const ULong id = CSB.BatchID;
      CSHEADB_Rec any;
      if (Request == ChangeRecord &&
          db::first(any, &CSHEADB_Rec::KEYBATCHID, [id](CSHEADB_Rec& k) { k.BatchID = id; },
                    [id](const CSHEADB_Rec& h) { return h.BatchID == id; }))
        p.QuickWindow["?CSB:BatchID"].disable();
    }
    Level TakeCompleted() override {
      if (Request != DeleteRecord && Request != ViewRecord) {
        // The field being typed in may not have reached CSB yet, and the range checks below read
        // CSB.
        Update();
        // Register 0 is no register: a blank id could be saved but never posted.
        if (CSB.BatchID == 0) {
          MESSAGE("Please enter a Register ID from 1 to 99.", "Invalid Register ID", ICON::Asterisk);
          SELECT("?CSB:BatchID");
          return Level::Notify;
        }
        // Numbers above 100 have another meaning on a sale: the tender window takes 100 off such a
        // BatchID when it drops a voice authorization, so 107 goes back to 7. Keeping registers at
        // 1 to 99 keeps the two ranges apart.
        if (CSB.BatchID > 99) {
          MESSAGE("Please select a Register ID lower than 100.", "Invalid Register ID", ICON::Asterisk);
          SELECT("?CSB:BatchID");
          return Level::Notify;
        }
      }
      // Clears the reason left by an earlier attempt, so a later OK does not tell it again.
      p.SaveRefusal.clear();
      const Level rv = ProcedureWindow::TakeCompleted();
      if (!p.SaveRefusal.empty()) MESSAGE(std::exchange(p.SaveRefusal, std::string()));
      return rv;
    }
    // Writes the drawer entries, then the log row, then lets the base class do its part. The first
    // failure stores its reason in SaveRefusal and returns Notify, which refuses the save; the
    // message box waits until TakeCompleted has control again.
    Level SaveCompanions(bool inserted) override {
      // Works on a copy of each entry, so the list is unchanged after a refused save and the next
      // OK can write it again. Kill also looks at the list later.
      for (CSHEADB_Rec h : p.Entries) {
        // The id may have been typed or changed after the cash was moved. An entry made while the
        // field still held 0 is written under 5 if the register is saved as 5.
        h.BatchID = CSB.BatchID;
        if (!db::add(h)) {
          p.SaveRefusal = std::string(CLIP(ERROR())) + " Inserting CSHeadB";
          return Level::Notify;
        }
      }
      // What was added or changed of the register is recorded with it (a save that changed
      // nothing records nothing).
      const bool changed = inserted || p.Before.BatchID != CSB.BatchID || p.Before.Description.clip() != CSB.Description.clip() ||
                           p.Before.UserID.clip() != CSB.UserID.clip() || Decimal(p.Before.FloatAmount) != Decimal(CSB.FloatAmount);
      // A new register is logged even if its fields equal the primed ones. For a change, a float
      // going from 100.00 to 150.00 counts, while trailing blanks in the texts do not, as both
      // sides are clipped.
      if (changed && !recordRegister(inserted ? RegisterAction::Added : RegisterAction::Changed, p.Before, CSB)) {
        p.SaveRefusal = std::string(CLIP(ERROR())) + " Inserting CSDrawLog";
        return Level::Notify;
      }
      // A further save from the same form is then compared with what was just written, and the
      // same change is not logged twice.
      if (changed) p.Before = CSB;
      return ProcedureWindow::SaveCompanions(inserted);
    }
    // Raises the flag only for a completed form that moved cash. After a cancel the entries are
    // dropped unsaved and the flag is left as it was.
    Level Kill() override {
      if (Response == RequestCompleted && !p.Entries.empty()) DrawerEntryWritten = true;
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

// Holds just what the list shows plus the key; the full register is read again by that key when a
// row is picked.
struct RegisterPick {
  UShort BatchID = 0;
  Str<40> Description;
};

// A pick list over rows of a table: Select answers the row in its buffer.
template <class Row>
class PickList {
 public:
  // The window takes its list source and formats from List, and the caller assigns load, pick and
  // edit after construction. They must be in place before Run: load and pick are called without a
  // check, edit may stay empty.
  PickList(const char* id, const char* caption, const char* procedure, std::initializer_list<ar::QueueColumn<Row>> columns)
      : List(Rows, columns), QuickWindow(id, caption), ThisWindow(*this, procedure) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 200).icon("pos.ico").resizable();
    w.list("?List").at(4, 4, 232, 160).imm().from(List.source()).columns(List.formats());
    w.button("?Select", "&Select").at(4, 170, 40, 14).def();
    w.button("?Insert", "&Insert").at(48, 170, 40, 14);
    w.button("?Change", "&Change").at(92, 170, 40, 14);
    w.button("?Delete", "&Delete").at(136, 170, 40, 14);
    w.button("?Close", "Close").at(190, 170, 40, 14);
  }

  // The order of these members matters, because C++ builds them as declared: List is built over
  // Rows, and ThisWindow takes QuickWindow by reference.
  Queue<Row> Rows;
  ar::QueueList<Row> List;
  Window QuickWindow;
  std::function<void()> load;
  std::function<bool(const Row&)> pick;     // the row into its buffer
  std::function<void(Long)> edit;           // Insert/Change/Delete; none: hidden

  struct ThisWindowClass : ProcedureWindow {
    PickList& p;
    ThisWindowClass(PickList& proc, const char* name) : ProcedureWindow(proc.QuickWindow, name), p(proc) {
      onAccepted("?Select", [this] { choose(); });
      onAccepted("?Close", [this] { SetResponse(RequestCancelled); });
      onAccepted("?Insert", [this] { editRow(InsertRecord); });
      onAccepted("?Change", [this] { editRow(ChangeRecord); });
      onAccepted("?Delete", [this] { editRow(DeleteRecord); });
    }
    // Rows count from 1, so a choice of 0 means nothing is selected and the call does nothing. If
    // pick cannot load the record, for example because it was deleted after the list was filled,
    // the window stays open.
    void choose() {
      const int row = CHOICE("?List");
      if (row < 1 || row > RECORDS(p.Rows)) return;
      p.Rows.GET(row);
      if (p.pick(p.Rows.buffer())) SetResponse(RequestCompleted);
    }
    // Change and Delete first load the chosen row's record into its buffer, since the form works
    // on that buffer. Insert needs no row and also works on an empty list.
    void editRow(Long request) {
      if (request != InsertRecord) {
        const int row = CHOICE("?List");
        if (row < 1 || row > RECORDS(p.Rows)) return;
        p.Rows.GET(row);
        if (!p.pick(p.Rows.buffer())) return;
      }
      p.edit(request);
      // The queue is a snapshot of the table, so it is filled again whatever the outcome of the
      // edit.
      reload();
    }
    void reload() {
      // load appends to the queue; without emptying it first each reload would show the registers
      // once more.
      FREE(p.Rows);
      p.load();
      // The selection goes back to the first row, and an empty list gets none.
      if (RECORDS(p.Rows)) p.QuickWindow["?List"].setSelected(1);
      DISPLAY();
    }
    void Opened() override {
      reload();
      // Done on opening and not in the constructor, where edit has not been assigned yet.
      for (const char* id : {"?Insert", "?Change", "?Delete"}) p.QuickWindow[id].hide(!p.edit || Request == ViewRecord);
      p.QuickWindow["?Select"].hide(Request != SelectRecord);
    }
    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      // A double click acts as Select only when the list was opened to pick from. Otherwise the
      // event goes on to the base class.
      if (ev.event == EVENT::Accepted && ev.field == p.QuickWindow.feq("?List") && KEYCODE() == KEY::MouseLeft2 &&
          Request == SelectRecord) {
        choose();
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
  } ThisWindow;
};

// The suite's users to pick one from: a locator on the user id, the list in user id order
// (its headers sort it), Select, Cancel and the list sent on.
class UserList {
 public:
  UserList() : View1(USERFILE) {
    List1.carries(USR.RecordID);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 200).icon("pos.ico").resizable();
    w.entry("?Locator", Locator, "@s20").at(4, 4, 100, 10);
    w.list("?Browse:1").at(4, 18, 232, 154).imm().from(List1.source()).columns(List1.formats()).tip("List of Users");
    w.button("?Select", "&Select").at(4, 178, 45, 14).def().tip("Select User");
    w.button("?SendTo", "").at(54, 178, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
    w.button("?Cancel", "Cancel").at(190, 178, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Sent whole: the list holds every user from the first hand-off on, not a page of them.
  void sendTo() {
    if (BRW1.Records() == 0) return;
    // The browse loads by page, so the rest is fetched before the list is handed on. Once
    // everything is loaded, a second send skips this.
    if (!BRW1.FileLoaded()) BRW1.LoadAll();
    sendListContents(QuickWindow, "?Browse:1", CLIP(QuickWindow.caption()));
  }

  Str<20> Locator;
  ar::BrowseList List1{"?Browse:1",
                       {
                           ar::Column(USR.UserID, "User ID", 40).pic("@s3"),
                           ar::Column(USR.FullName, "Name", 160).pic("@s44").resize(),
                       }};
  db::View View1;
  IncrementalLocatorClass Locator1;
  Window QuickWindow{"P261$QUICKWINDOW", "Select a User"};

  // Adds the send action to the browse's popup menu and keeps its button in step with the number
  // of rows loaded.
  struct BRW1Class : BrowseClass {
    UserList& p;
    bool sendToItem = false;
    explicit BRW1Class(UserList& proc) : p(proc) {}
    // The list's own actions are on its menu once it first resets; "SendTo" follows them.
    void Reset(bool force) override {
      // The base class goes first because it fills the menu. The flag lets the item be added once
      // although Reset runs repeatedly, and without a window yet the attempt is left to a later
      // Reset.
      BrowseClass::Reset(force);
      if (sendToItem || !Owner().Win) return;
      sendToItem = true;
      // A separator is wanted only when there are items above it.
      if (Popup.Items()) Popup.AddItem("-");
      Popup.AddItemMimic("SendTo", "?SendTo");
    }
    // Runs after each page load, so the button is greyed out while the list is empty and comes
    // back with the first rows.
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.QuickWindow["?SendTo"].disable(Records() == 0);
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    UserList& p;
    explicit ThisWindowClass(UserList& proc) : ProcedureWindow(proc.QuickWindow, "SelectUser"), p(proc) {
      relates({USERFILE});
      helpTopic("html/SU_User_Information.htm");
      // The locator only shows what was typed on the list.
      onSelected("?Locator", [] { SELECT("?Browse:1"); });
      onAccepted("?SendTo", [this] { p.sendTo(); });
      // Leaving without a choice counts as cancelled only if a choice was asked for; a list opened
      // just to look at ends as completed.
      onAccepted("?Cancel", [this] { SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted); });
    }
    // The order counts: the browse is initialised before columns, sort order and locator are
    // attached, and the locator belongs to the sort order added just before it, here the user id.
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(USERFILE));
      p.List1.bind(b);
      b.AddSortOrder(USR.KEYUSERID);
      p.Locator1.Init("?Locator", p.Locator);
      b.AddLocator(p.Locator1);
      // Hands the Select button to the browse class, which is why no handler is registered for it
      // above.
      b.SelectControl = p.QuickWindow.feq("?Select");
      ownList(b, p.List1, &p.Locator1);
      return Level::Benign;
    }
    void Opened() override {
      Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      SELECT("?Browse:1");
    }
  } ThisWindow{*this};
};

}  // namespace

// Expects the register in CSB for a change or delete, and the kind of request in GLOBALREQUEST.
void UpdateCSBatch() {
  RegisterForm f;
  f();
}

void SelectRegister() {
  PickList<RegisterPick> l("P456$QUICKWINDOW", "Select a Cash Register", "SelectRegister",
                           {ar::Column(&RegisterPick::BatchID, "Register #", 40).right().pic("@n_5"),
                            ar::Column(&RegisterPick::Description, "Description", 160).pic("@s40")});
  // The three functions refer to the local list, which outlives them because Run returns before it
  // goes out of scope.
  l.load = [&l] {
    db::forAll(&CSBATCH_Rec::KEYBATCHID, [&](const CSBATCH_Rec& b) {
      // Each row is built in the queue's buffer and then appended, in register number order as the
      // table's key gives it.
      l.Rows.buffer().BatchID = b.BatchID;
      l.Rows.buffer().Description = b.Description.clip();
      l.Rows.ADD();
    });
  };
  l.pick = [](const RegisterPick& r) {
    // Fills CSB with the whole record, and false tells the list that the register is no longer
    // there.
    return bool(db::find(CSB, &CSBATCH_Rec::KEYBATCHID, [&](CSBATCH_Rec& k) { k.BatchID = r.BatchID; }));
  };
  l.edit = [](Long request) {
    // Set right before the call, as the form takes what it is to do from this global.
    GLOBALREQUEST = request;
    UpdateCSBatch();
  };
  GLOBALRESPONSE = l.ThisWindow.Run();
}

void SelectUser() {
  UserList l;
  l();
}

}  // namespace crv::pos
