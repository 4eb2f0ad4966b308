/*
 * Runs two modal windows on the register held in the global CSB buffer: one moves cash in or out
 * of the drawer, the other totals what the drawer should hold. Both entry points first make sure
 * CSB holds a register, then build a window object on the stack and run it. The movement window
 * passes its input and result through the global DrawerMod: the caller sets AdjustType,
 * RegisterGiven and RegisterHeld beforehand and reads Confirmed afterwards. Its OK handler checks
 * the account, then the second user's password, then a Yes/No question, and only then changes the
 * float. The summary window reads the register's sale headers once as it opens and writes nothing.
 */
#include "pos/cashdrawer.h"

#include <cctype>

#include <array>
#include <string>

#include "frame/module.h"
#include "frame/passwordcheck.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdenom.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"
#include "pos/drawerwork.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// The number of denomination rows on the window and in CSDENOM, whose Slot runs from 1 to this
// value. The two tables in defaultDenominations are indexed up to it, so raising it means
// extending both of them and checking the two-column layout.
constexpr int kSlots = 14;
// Counts wrong passwords within one opening of the window; SetUp starts the count again at zero.
constexpr int kMostAttempts = 3;

// One countable row. Name and Value are kept in CSDENOM, while Quantity lives only as long as the
// window, so each count starts from zero.
struct Denomination {
  Str<20> Name;
  Dec<10, 4> Value;
  UShort Quantity = 0;
};

// Fills names and values by position, so the two tables must stay in step. The last slot has a
// blank name and a value of 0: it stays hidden while counting and adds nothing until a user names
// it.
void defaultDenominations(std::array<Denomination, kSlots>& d) {
  static constexpr const char* names[] = {"Pennies",          "Nickels",          "Dimes",             "Quarters",
                                          "50 Cent Pieces",   "Dollar Coins",     "One Dollar Bills",  "Two Dollar Bills",
                                          "Five Dollar Bills", "Ten Dollar Bills", "Twenty Dollar Bills", "Fifty Dollar Bills",
                                          "Hundred Dollar Bills", ""};
  static constexpr const char* values[] = {"0.01", "0.05", "0.10", "0.25", "0.50", "1", "1", "2", "5", "10", "20", "50", "100", "0"};
  for (int i = 0; i < kSlots; ++i) {
    d[static_cast<std::size_t>(i)].Name = names[i];
    d[static_cast<std::size_t>(i)].Value = Decimal::fromText(values[i]);
  }
}

// Gives an empty string for an empty id or one that cannot be read, so the caller needs no check
// of its own.
std::string userName(const std::string& id) {
  USERFILE_Rec u;
  if (id.empty() || !db::find(u, &USERFILE_Rec::KEYUSERID, [&](USERFILE_Rec& k) { k.UserID = id; })) return {};
  return u.FullName.clip();
}

// Binds the controls directly to its own fields and to DrawerMod, so the handlers work on those
// variables and redraw with DISPLAY. One object serves one opening of the window.
class DrawerWindow {
 public:
  DrawerWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 360, 300).icon("pos.ico");
    // Opened on its own (from the menu) the window asks which way the cash goes; from a
    // register's form or a sale the caller has said.
    Control& direction = w.option("?Direction", "", Direction).at(240, 4, 110, 24).hide();
    w.within(direction, [&] {
      w.radio("?Direction:Add", "&Add Cash", 0).at(244, 6);
      w.radio("?Direction:Remove", "&Remove Cash", 1).at(244, 16);
    });
    w.prompt("?Date:Prompt", "Date:").at(8, 6);
    w.string("?Date", Today, "@d1").at(40, 6, 60, 10);
    w.prompt("?Time:Prompt", "Time:").at(110, 6);
    w.string("?Time", Now, "@t7").at(140, 6, 60, 10);
    w.prompt("?User:Prompt", "User:").at(8, 18);
    w.string("?User", UserText, "@s50").at(40, 18, 200, 10);
    w.prompt("?MOD:ConfirmedBy:Prompt", "Confirmed by").at(8, 32);
    w.entry("?MOD:ConfirmedBy", DrawerMod.ConfirmedBy, "@s3").at(70, 32, 30, 10).upr();
    w.button("?LookupUser", "...").at(102, 32, 12, 10);
    w.string("?ConfirmName", ConfirmName, "@s20").at(118, 32, 120, 10);
    w.prompt("?Password:Prompt", "Password").at(8, 46);
    w.entry("?Password", Password, "@s256").at(70, 46, 100, 10).password();
    w.check("?EditDenominations", "Edit Denominations", Editing).at(200, 46);
    for (int i = 0; i < kSlots; ++i) {
      // The first six slots stand in the left column and the other eight in the right one, 14
      // units apart. Slot 7 (i = 6) starts the right column at 180, 62 and slot 14 (i = 13) ends
      // it at y = 62 + 7 * 14 = 160.
      const int x = i < 6 ? 8 : 180, y = 62 + (i < 6 ? i : i - 6) * 14;
      Denomination& d = Slots[static_cast<std::size_t>(i)];
      const std::string n = std::to_string(i + 1);
      w.string("?Name" + n, d.Name, "@s20").at(x, y, 100, 10);
      w.entry("?Quantity" + n, d.Quantity, "@n6b").at(x + 110, y, 40, 10).right();
      // The edit fields lie exactly over the name and the quantity of the same slot, so only one
      // pair may be visible at a time; showSlots sees to that.
      w.entry("?EditName" + n, d.Name, "@s20").at(x, y, 100, 10).hide();
      w.entry("?EditValue" + n, d.Value, "@n6.2b").at(x + 110, y, 40, 10).right().hide();
    }
    w.prompt("?MOD:Amount:Prompt", "Amount Added To Drawer").at(8, 182);
    w.entry("?MOD:Amount", DrawerMod.Amount, "@n-15.2b").at(130, 182, 70, 10).right();
    w.prompt("?MOD:Destination:Prompt", "Source").at(8, 198);
    w.dropList("?MOD:Destination", DrawerMod.Destination, "Transit|Cash Vault|Bank Deposit|Other").at(130, 198, 90, 10);
    w.prompt("?MOD:DestinationAccount:Prompt", "Account").at(8, 214);
    w.entry("?MOD:DestinationAccount", DrawerMod.DestinationAccount, "@s12").at(130, 214, 60, 10);
    w.button("?LookupAccount", "...").at(192, 214, 12, 10);
    w.string("?MOD:AccountDescription", DrawerMod.AccountDescription, "@s30").at(208, 214, 140, 10);
    w.button("?OK", "&OK").at(240, 270, 50, 14);
    w.button("?Cancel", "&Cancel").at(296, 270, 50, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void loadDenominations() {
    // Defaults go in first and stored rows replace them slot by slot, so a company with no saved
    // denominations, or only some, still gets a full list.
    defaultDenominations(Slots);
    db::forAll(&CSDENOM_Rec::KEYSLOT, [&](const CSDENOM_Rec& r) {
      // Slot comes from the database and becomes an array index, so a value outside 1 to 14 is
      // skipped.
      if (r.Slot < 1 || r.Slot > kSlots) return;
      Denomination& d = Slots[static_cast<std::size_t>(r.Slot - 1)];
      d.Name = r.Name;
      d.Value = Decimal(r.Value);
    });
  }
  // Writes all slots in one transaction, and commit is reached only when every slot was updated or
  // added. Any failure returns before it.
  void saveDenominations() {
    db::Transaction t({CSDENOM});
    if (!t) return;
    for (int i = 0; i < kSlots; ++i) {
      const Denomination& d = Slots[static_cast<std::size_t>(i)];
      const Short slot = static_cast<Short>(i + 1);
      const db::Read r = db::update(&CSDENOM_Rec::KEYSLOT, [slot](CSDENOM_Rec& k) { k.Slot = slot; }, [&](CSDENOM_Rec& x) {
        x.Name = d.Name;
        x.Value = Decimal(d.Value);
        return true;
      });
      if (r.failed()) return;
      // A read that did not fail but found nothing means the slot has no row yet, so one is added.
      // This is how the built-in defaults first reach the table.
      if (!r) {
        CSDENOM_Rec x;
        CLEAR(x);
        x.Slot = slot;
        x.Name = d.Name;
        x.Value = Decimal(d.Value);
        if (!db::add(x)) return;
      }
    }
    t.commit();
  }

  void showSlots() {
    Window& w = QuickWindow;
    for (int i = 0; i < kSlots; ++i) {
      const std::string n = std::to_string(i + 1);
      // A slot without a name shows no quantity field while counting, but its edit fields do
      // appear in edit mode, which is how an unused slot gets named.
      const bool named = !Slots[static_cast<std::size_t>(i)].Name.blank();
      w["?Name" + n].hide(Editing != 0);
      w["?Quantity" + n].hide(Editing != 0 || !named);
      w["?EditName" + n].hide(Editing == 0);
      w["?EditValue" + n].hide(Editing == 0);
    }
  }

  // Replaces the amount with the sum of value times quantity over the slots: 4 quarters and 3
  // twenties give 1.00 + 60.00 = 61.00. It runs whenever a quantity is accepted, so an amount
  // typed earlier is overwritten by the next count.
  void countAmount() {
    Decimal sum;
    for (const Denomination& d : Slots) sum += Decimal(d.Value) * Decimal(static_cast<long>(d.Quantity));
    DrawerMod.Amount = sum;
    DISPLAY("?MOD:Amount");
  }

  // Sets the ledger account from the chosen party. The account can be typed only for Other, and
  // choosing Other blanks it first, so the account of the previous party is not carried over.
  void takeDestination() {
    SYSTEMS_Rec s;
    // The condition accepts any row, so the company's accounts come from the first SYSTEMS record
    // in key order.
    db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    const std::string d = DrawerMod.Destination.clip();
    const bool other = d == "Other";
    // Bank Deposit is the last branch and has no test of its own, so a new party added to the list
    // would get the bank deposit account unless it is given a branch here.
    DrawerMod.DestinationAccount = other ? std::string() : d == "Transit" ? s.TransitAccount.clip()
                                                        : d == "Cash Vault" ? s.CashVaultAccount.clip()
                                                                            : s.BankDepositAccount.clip();
    QuickWindow["?MOD:DestinationAccount"].disable(!other);
    QuickWindow["?LookupAccount"].disable(!other);
    describeAccount();
  }
  // An account that is not found only blanks the description; refusing it is left to accountHeld
  // when OK is pressed.
  void describeAccount() {
    GLMASTER_Rec g;
    DrawerMod.AccountDescription =
        db::find(g, &GLMASTER_Rec::KEYACCOUNT, [](GLMASTER_Rec& k) { k.Account = DrawerMod.DestinationAccount; })
            ? g.Description.clip().substr(0, 30)
            : std::string();
    DISPLAY();
  }

  // The confirmation: another user, whose password is checked as a sign-in is (wrong ones
  // counted for that user across windows and sessions, and slowed); after three wrong
  // passwords the window gives up. An id the company does not have is answered exactly as a
  // wrong password. True when the movement may go ahead.
  bool confirmed() {
    // Both ids are compared in upper case, so users cannot confirm their own movement by typing
    // their id in another case.
    const std::string who = UPPER(DrawerMod.ConfirmedBy.clip());
    if (who.empty()) {
      MESSAGE("Another user must confirm the cash moved, with their|User ID in 'Confirmed By' and their password.",
              "Confirmation Required", ICON::Exclamation);
      SELECT("?MOD:ConfirmedBy");
      return false;
    }
    if (who == UPPER(USERID.clip())) {
      MESSAGE("The cash moved must be confirmed by a user other than yourself.", "Confirmation Required", ICON::Exclamation);
      SELECT("?MOD:ConfirmedBy");
      return false;
    }
    // The typed password is copied out, the bound field is emptied and the copy is overwritten
    // with blanks before the answer is looked at. Every outcome therefore leaves the field empty,
    // and another try needs the password typed again.
    std::string typed = Password.clip();
    const ar::PasswordAnswer answer = ar::confirmUserPassword(who, typed);
    Password = "";
    typed.assign(typed.size(), ' ');
    if (answer) return true;
    DISPLAY("?Password");
    // An answer that comes with its own refusal text is shown as it is and does not count towards
    // the three attempts of this window.
    if (const std::string refusal = ar::passwordRefusal(answer); !refusal.empty()) {
      MESSAGE(refusal, "Invalid Password", ICON::Exclamation);
      SELECT("?Password");
      return false;
    }
    // The third wrong password makes Attempts 3 and closes the window. DrawerMod.Confirmed is
    // still 0 from SetUp, which tells the caller that nothing was moved.
    if (++Attempts >= kMostAttempts) {
      MESSAGE("The password was refused " + std::to_string(kMostAttempts) + " times.|No cash has been moved.", "Invalid Password",
              ICON::Exclamation);
      POST(EVENT::CloseWindow);
      return false;
    }
    MESSAGE("The user password for " + who + " is invalid.", "Invalid Password", ICON::Exclamation);
    SELECT("?Password");
    return false;
  }

  // Where the company's own account of a party is set: the program's company set-up.
  static std::string setItWith(const std::string& party) {
    std::string option;
    for (char c : party) option += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "Set it with: corvane company set --" + option + "-account NUMBER";
  }

  // The ledger account the cash comes from or goes to: one the ledger holds, or the entry
  // could never be posted and would hold up the register's posting.
  bool accountHeld() {
    const std::string account = DrawerMod.DestinationAccount.clip();
    const std::string party = DrawerMod.Destination.clip();
    GLMASTER_Rec g;
    // An empty account is not looked up; the default Read counts as not found, and the messages
    // below tell that case from a failed read and from an unknown account.
    const db::Read r = account.empty() ? db::Read{}
                                       : db::find(g, &GLMASTER_Rec::KEYACCOUNT, [&](GLMASTER_Rec& k) { k.Account = account; });
    if (r) return true;
    const bool other = party == "Other";
    std::string why;
    if (r.failed()) why = std::string(CLIP(ERROR())) + " Reading GLMaster";
    else if (account.empty() && other) why = "Please enter the ledger account of the cash moved.";
    else if (account.empty()) why = "The company has no " + party + " account.|" + setItWith(party) + ",|or choose Other and an account.";
    else why = "Account " + account + " is not in the general ledger.";
    MESSAGE(why, "Invalid Account", ICON::Exclamation);
    // The account field is disabled unless the party is Other, so for the other parties the focus
    // goes to the party list, where the user can act.
    SELECT(other ? "?MOD:DestinationAccount" : "?MOD:Destination");
    return false;
  }

  // The window's words and choices follow the way the cash goes.
  void showDirection() {
    Window& w = QuickWindow;
    const bool remove = DrawerMod.AdjustType == 'R';
    w.caption(remove ? "Removing Cash from Cash Drawer" : "Adding Money to Cash Drawer");
    w["?MOD:Amount:Prompt"].text(remove ? "Amount Removed from Drawer" : "Amount Added To Drawer");
    w["?MOD:Destination:Prompt"].text(remove ? "Destination" : "Source");
    // Bank Deposit is offered only when cash is removed. The next line moves a leftover Bank
    // Deposit choice to Transit, so the selection is always one the list holds before
    // takeDestination derives the account from it.
    w["?MOD:Destination"].from(remove ? "Transit|Cash Vault|Bank Deposit|Other" : "Transit|Cash Vault|Other");
    if (!remove && DrawerMod.Destination.clip() == "Bank Deposit") DrawerMod.Destination = "Transit";
    takeDestination();
  }

  // The account is checked before the password, so a bad account does not cost the second user an
  // entry. Answering No keeps the window open with the password already emptied, so the next OK
  // needs a fresh confirmation.
  void ok() {
    ThisWindow.Update();
    if (!accountHeld()) return;
    if (!confirmed()) return;
    const bool remove = DrawerMod.AdjustType == 'R';
    const std::string amount = currencyText(DrawerMod.Amount);
    if (MESSAGE(remove ? "Are you sure you want to remove " + amount + "|from the cash drawer?"
                       : "Are you sure you want to add " + amount + "|to the cash drawer?",
                remove ? "Confirm Removal of Cash" : "Confirm Addition of Cash", ICON::Question, "&Yes|&No") != 1)
      return;
    // The signed change to the float: removing 50.00 gives -50.00, so a float of 200.00 becomes
    // 150.00. All the branches below and the CSB buffer use this one value.
    const Decimal moved = remove ? -Decimal(DrawerMod.Amount) : Decimal(DrawerMod.Amount);
    if (!DrawerMod.RegisterGiven) {
      // Opened on its own (not from a register form or a sale), the window writes the drawer
      // entry itself, with the float: the cash moved is listed, proved and posted with the
      // register's sales, and the float never moves without it.
      std::string failure;
      {
        db::Transaction t({CSBATCH, CSHEADB});
        // When the transaction did not open, r stays an empty Read, so the first test below
        // reports the failure and no entry is attempted.
        const db::Read r = !t ? db::Read{} : db::update(&CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = CSB.BatchID; },
                                                        [&](CSBATCH_Rec& b) {
                                                          // The change is added to the float of the stored
                                                          // row, not copied from CSB, so a float that differs
                                                          // from the buffer is not overwritten.
                                                          b.FloatAmount = Decimal(b.FloatAmount) + moved;
                                                          return true;
                                                        });
        if (!r) failure = " Saving CSBatch";
        else if (!addDrawerEntry(CSB.BatchID, !remove)) failure = " Inserting CSHeadB";
        else if (!t.commit()) failure = " Saving CSBatch";
        // ERROR() is read before this block ends, while the transaction object still exists, so
        // that its clean-up cannot replace the message.
        if (!failure.empty()) failure = std::string(CLIP(ERROR())) + failure;
      }
      if (!failure.empty()) {
        DrawerEntryWritten = false;
        MESSAGE(failure + "||No cash has been moved.", "Cash Not Moved", ICON::Exclamation);
        return;
      }
    } else if (!DrawerMod.RegisterHeld) {
      // The caller named the register but has no form holding it, so the stored float is changed
      // here, while the drawer entry remains the caller's to write.
      const db::Read r = db::update(&CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = CSB.BatchID; }, [&](CSBATCH_Rec& b) {
        b.FloatAmount = Decimal(b.FloatAmount) + moved;
        return true;
      });
      if (r.failed()) MESSAGE(std::string(CLIP(ERROR())) + " Saving CSBatch");
    }
    // Held by the register's form, the float and the entry are written with the form's save.
    CSB.FloatAmount = Decimal(CSB.FloatAmount) + moved;
    // The one place where Confirmed becomes 1. Cancel, refused passwords and a failed save leave
    // it at 0.
    DrawerMod.Confirmed = 1;
    POST(EVENT::CloseWindow);
  }

  // The fields down to Direction are bound to controls, so they must live as long as the window.
  // QuickWindow is declared before ThisWindow because the latter's constructor takes it; keep that
  // order.
  std::array<Denomination, kSlots> Slots{};
  Date Today = 0;
  Time Now = 0;
  Str<50> UserText;
  Str<20> ConfirmName;
  Str<256> Password;  // as long as a user's password may be
  Byte Editing = 0;
  Byte Direction = 0;  // 0 cash added, 1 cash removed
  int Attempts = 0;
  Window QuickWindow{"P279$WINDOW", "Adding Money to Cash Drawer"};

  // Connects control events to the methods of DrawerWindow. It is built before the body of the
  // DrawerWindow constructor runs, so handlers are registered by control name before the controls
  // themselves are created.
  struct ThisWindowClass : ProcedureWindow {
    DrawerWindow& p;
    explicit ThisWindowClass(DrawerWindow& proc) : ProcedureWindow(proc.QuickWindow, "AdjustDrawerFloat"), p(proc) {
      relates({CSBATCH, CSHEADB, CSDENOM, USERFILE, GLMASTER, SYSTEMS});
      // The password is never remembered; the confirming user and the account are.
      autoEntry({"?MOD:ConfirmedBy", "?MOD:DestinationAccount"});
      for (int i = 1; i <= kSlots; ++i) onAccepted("?Quantity" + std::to_string(i), [this] { p.countAmount(); });
      onAccepted("?EditDenominations", [this] {
        // Editing already holds the new state when the handler runs, so 0 means the box was just
        // cleared: that is the moment the edited names and values are saved.
        if (p.Editing == 0) p.saveDenominations();
        p.showSlots();
      });
      onAccepted("?MOD:Destination", [this] { p.takeDestination(); });
      onAccepted("?MOD:DestinationAccount", [this] { p.describeAccount(); });
      onAccepted("?Direction", [this] {
        DrawerMod.AdjustType = p.Direction == 1 ? 'R' : 'A';
        p.showDirection();
      });
      // A typed id is not answered with its user's name: the window would tell which ids
      // exist to someone guessing at passwords. A user picked from the list is named.
      onAccepted("?MOD:ConfirmedBy", [this] {
        p.ConfirmName = "";
        DISPLAY("?ConfirmName");
      });
      onAccepted("?LookupUser", [this] {
        GLOBALREQUEST = SelectRecord;
        if (callProcedure("SelectUser") && GLOBALRESPONSE == RequestCompleted) {
          DrawerMod.ConfirmedBy = USR.UserID;
          p.ConfirmName = USR.FullName.clip().substr(0, 20);
          DISPLAY();
        }
      });
      onAccepted("?LookupAccount", [this] {
        GLOBALREQUEST = SelectRecord;
        if (callProcedure("BROWSEGLMASTER") && GLOBALRESPONSE == RequestCompleted) DrawerMod.DestinationAccount = GLM.Account;
        // Runs after a cancelled pick too, which simply describes the unchanged account again.
        p.describeAccount();
      });
      onAccepted("?OK", [this] { p.ok(); });
      onAccepted("?Cancel", [] { POST(EVENT::CloseWindow); });
    }

    // DrawerMod outlives the window, so the results and choices of the last call are reset here.
    // AdjustType, RegisterGiven and RegisterHeld are left alone because they are the caller's
    // input.
    Level SetUp() override {
      p.Today = TODAY();
      p.Now = CLOCK();
      DrawerMod.Amount = 0;
      DrawerMod.Confirmed = 0;
      DrawerMod.Destination = "Transit";
      DrawerMod.ConfirmedBy = "";
      p.Password = "";
      p.Attempts = 0;
      p.UserText = "(" + USERID.clip() + ") " + userName(USERID.clip());
      p.loadDenominations();
      return Level::Benign;
    }

    void Opened() override {
      // From the menu the cash is added unless the user chooses otherwise: the direction of
      // an earlier call (a sale's pay out) is not this one's.
      if (!DrawerMod.RegisterGiven) {
        DrawerMod.AdjustType = 'A';
        p.Direction = 0;
        p.QuickWindow["?Direction"].hide(false);
      }
      // Needed for both ways of opening: it sets the captions and the list for the direction, and
      // through takeDestination fills in the account for the Transit default.
      p.showDirection();
      p.showSlots();
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::F10);
      p.QuickWindow.alert(KEY::F9);
    }

    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && (ev.key == KEY::F10 || ev.key == KEY::F9)) {
        // The keys are turned into Accepted events for the buttons, so F10 goes through the same
        // checks as OK and F9 does what Cancel does.
        POST(EVENT::Accepted, ev.key == KEY::F10 ? "?OK" : "?Cancel");
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }

    Level Kill() override {
      p.Password = "";
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

// ---- the drawer summary ------------------------------------------------------------------------

struct Summary {
  // Returns and CashOut are held as positive amounts although the rows behind them have negative
  // totals. Gross is net of returns.
  Dec<15, 2> Gross, Returns, NonTaxable, Cash, Cards, Gift, Checks, CashIn, CashOut, Float, Drawer, Average;
  Long Sales = 0;
};

// Totals one register's headers, starting from its float. With a float of 100.00 and one sale of
// 53.50 paid with 60.00 and 6.50 change, Cash is 53.50 and Drawer is 153.50. The caller passes the
// id of the open sale as leaveOut.
Summary summarise(UShort registerId, const Decimal& floatAmount, Long leaveOut) {
  Summary s;
  Decimal gross, returns, nonTaxable, cash, cards, gift, checks, in, out, drawer = floatAmount;
  const ULong id = registerId;
  db::forEach(
      &CSHEADB_Rec::KEYBATCHID, [id](CSHEADB_Rec& k) { k.BatchID = id; }, [id](const CSHEADB_Rec& h) { return h.BatchID == id; },
      [&](const CSHEADB_Rec& h) {
        if (h.RecordID == leaveOut || h.Suspended) return;
        const Decimal total = h.Total;
        // Drawer entries feed only CashIn and CashOut and are not added to the drawer total: the
        // float it starts from has already moved with them, and adding them would count the cash
        // twice.
        if (isDrawerEntry(h)) {
          if (total > Decimal(0)) in += total;
          // Subtracting a negative total makes the figure positive: an entry of -20.00 raises
          // CashOut by 20.00.
          if (total < Decimal(0)) out -= total;
          return;
        }
        if (!isCompletedSale(h)) return;
        ++s.Sales;
        // Returns count as sales and lower the gross: a sale of 100.00 and a return of -30.00 give
        // Gross 70.00, Returns 30.00, two sales and an average of 35.00.
        gross += total;
        if (total < Decimal(0)) returns -= total;
        // A header with no tax contributes its whole total; a sale that mixes taxed and untaxed
        // lines has tax and contributes nothing.
        if (Decimal(h.Tax).isZero()) nonTaxable += total;
        // The cash that stayed in the drawer: what was handed over less the change given.
        cash += Decimal(h.CashTendered) - Decimal(h.Change);
        checks += Decimal(h.CheckAmount);
        cards += Decimal(h.CreditCardAmount) + Decimal(h.DebitCardAmount);
        gift += Decimal(h.GiftCardAmount);
        // Checks lie in the drawer with the cash, so they count here; card and gift card amounts
        // do not.
        drawer += Decimal(h.CashTendered) - Decimal(h.Change) + Decimal(h.CheckAmount);
      });
  s.Gross = gross;
  s.Returns = returns;
  s.NonTaxable = nonTaxable;
  s.Cash = cash;
  s.Cards = cards;
  s.Gift = gift;
  s.Checks = checks;
  s.CashIn = in;
  s.CashOut = out;
  s.Float = floatAmount;
  s.Drawer = drawer;
  // Guards the division for a register with no completed sales, whose average is shown as 0.
  s.Average = s.Sales ? (gross / Decimal(static_cast<long>(s.Sales))).rounded(2) : Decimal(0);
  return s;
}

class SummaryWindow {
 public:
  SummaryWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 220, 230).icon("pos.ico");
    struct Line {
      const char* id;
      const char* prompt;
      Dec<15, 2>* v;
    };
    // Each row binds a control to a field of S, so adding a figure takes one more row here. Eleven
    // rows of 14 units from y = 6 put the number of sales at 160 and the average at 174; more rows
    // push these towards the Close button at 210.
    const Line lines[] = {{"?Gross", "Gross Sales:", &S.Gross},          {"?Returns", "Discounts/Returns:", &S.Returns},
                          {"?NonTaxable", "Non-Taxable:", &S.NonTaxable}, {"?Cash", "Cash Sales:", &S.Cash},
                          {"?Cards", "Credit Card Sales:", &S.Cards},    {"?Gift", "Gift Card Sales:", &S.Gift},
                          {"?Checks", "Checks:", &S.Checks},              {"?CashIn", "Cash In:", &S.CashIn},
                          {"?CashOut", "Cash Out:", &S.CashOut},          {"?Float", "Drawer Float:", &S.Float},
                          {"?Drawer", "Drawer Total:", &S.Drawer}};
    int y = 6;
    for (const Line& l : lines) {
      w.prompt(std::string(l.id) + ":Prompt", l.prompt).at(8, y);
      w.string(l.id, *l.v, "@n-15.2").at(110, y, 90, 10).right();
      y += 14;
    }
    w.prompt("?Sales:Prompt", "Number of Sales:").at(8, y);
    w.string("?Sales", S.Sales, "@n-10.0").at(110, y, 90, 10).right();
    w.prompt("?Average:Prompt", "Average Sale Amount:").at(8, y + 14);
    w.string("?Average", S.Average, "@n-15.2").at(110, y + 14, 90, 10).right();
    w.button("?Close", "Close").at(160, 210, 50, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Summary S;
  Window QuickWindow{"P132$WINDOW", "Cash Drawer Summary"};
  struct ThisWindowClass : ProcedureWindow {
    SummaryWindow& p;
    explicit ThisWindowClass(SummaryWindow& proc) : ProcedureWindow(proc.QuickWindow, "ViewCashDrawer"), p(proc) {
      relates({CSHEADB, CSBATCH});
      onAccepted("?Close", [] { POST(EVENT::CloseWindow); });
    }
    Level SetUp() override {
      // The figures are taken once, as the window opens, and do not follow sales made while it is
      // showing. The float comes from CSB, which ViewCashDrawer has just had read again.
      p.S = summarise(CSB.BatchID, Decimal(CSB.FloatAmount), CurrentSaleID);
      return Level::Benign;
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::F10);
    }
    Level TakeEvent() override {
      if (p.QuickWindow.event().event == EVENT::AlertKey && p.QuickWindow.event().key == KEY::F10) {
        POST(EVENT::CloseWindow);
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
  } ThisWindow{*this};
};

// The register in the CSBATCH buffer, read again; opened from the menu with none there, the
// user picks one. False when there is none.
bool registerInBuffer() {
  // Reading the row into CSB itself refreshes the float that both windows go on to use. Only when
  // no row is found does the picker run, and cancelling it gives false, so no window opens.
  if (db::find(CSB, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = CSB.BatchID; })) return true;
  GLOBALREQUEST = SelectRecord;
  return callProcedure("SelectRegister") && GLOBALRESPONSE == RequestCompleted;
}

}  // namespace

void AdjustDrawerFloat() {
  // With RegisterGiven set, the caller's CSB is used as it stands. Reading it again would
  // overwrite changes that a form holding the register has not saved yet.
  if (!DrawerMod.RegisterGiven && !registerInBuffer()) return;
  DrawerWindow w;
  w();
}

void ViewCashDrawer() {
  if (!registerInBuffer()) return;
  SummaryWindow w;
  w();
}

}  // namespace crv::pos
