/*
 * Shows the customers in a list that can be filtered, searched and sent elsewhere, and from which
 * a customer is added, changed, deleted or picked for a caller. Data passes through the shared ARC
 * buffer: a row holds just the columns shown, so the whole record is read before it is deleted,
 * selected, mailed or printed. BRW1 checks the user's rights in Ask, and for a delete also
 * invoices and receipts, before the request goes on to the customer form. The two check boxes feed
 * the filter; SetUp reads them from the ini file before it builds the browse, and Kill writes them
 * back.
 */
#include "customers/browsearcust.h"

#include <string>
#include <string_view>

#include "customers/customerchecks.h"
#include "customers/searcharcust.h"
#include "frame/browselist.h"
#include "frame/formhelpers.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/userrights.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

constexpr Color kInactiveText = RGB(0, 128, 0);
constexpr Color kInactiveSelectedText = RGB(0, 255, 0);

// The window, the list layout and the state shared by two nested classes, BRW1 for the browse and
// ThisWindow for the procedure, which both reach it through p. They are declared last, so the
// members they use are constructed before them.
class CustomerList {
 public:
  CustomerList() : View1(ARCUST) {
    // Active is not a column of the list, but colourRow needs it for each row, so it travels along
    // unseen.
    List1.carries(ARC.Active);
    Window& w = QuickWindow;
    // A usable MAXHEIGHT counts only while OPENMAX is 1; otherwise the window is 250 high. The
    // rest follows from the height: at 250 the list is 190 high and the two button rows stand at
    // 212 and 230.
    const int height = OPENMAX == 1 && MAXHEIGHT > 0 ? static_cast<int>(MAXHEIGHT) : 250;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 560, height).icon("Ar.ico").resizable().status({-1});
    w.button("?Search", "...").at(4, 4, 12, 11).tip("Search the Customer File");
    w.entry("?Locator", Locator, "@s20").at(20, 4, 100, 11).readOnly();
    w.list("?Browse:1")
        .at(4, 18, 552, height - 60)
        .imm()
        .tip("Browsing Records")
        .msg("List of Customers")
        .from(List1.source())
        .columns(List1.formats());
    const int row1 = height - 38;
    const int row2 = height - 20;
    w.button("?Select", "&Select").at(310, row1, 45, 14);
    w.button("?Insert", "&Insert").at(360, row1, 45, 14);
    w.button("?Change", "&Change").at(410, row1, 45, 14);
    w.button("?Delete", "&Delete").at(460, row1, 45, 14);
    w.button("?SendTo", "").at(510, row1, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
    w.check("?ShowActive", "Show Active Customers", ShowActive).at(4, row1 + 2);
    w.check("?ShowInactive", "Show Inactive Customers", ShowInactive).at(100, row1 + 2);
    w.button("?Training", "").at(200, row1, 16, 14).icon("training.ico").tip("Play training video");
    w.button("?Close", "Close").at(460, row2, 45, 14);
    w.button("?Help", "Help").at(510, row2, 45, 14);
    w.button("?PrintEnvelope", "Print Envelope/Label").at(4, row2, 80, 14);
    w.button("?Email", "").at(88, row2, 16, 14).icon("eml.ico").tip("Send an Email Message");
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // ---- the two check boxes, kept in "Corvane.ini"
  std::string iniFile() const { return INIPATH.clip() + "\\Corvane.ini"; }

  void readShowFlags() {
    // The setting is two digits, active first: "10" shows active customers and hides inactive
    // ones. With nothing stored both are shown, so a first opening does not present an empty list.
    const std::string value = GETINI(kCustomerIniSection, kCustomerIniKey, "", iniFile());
    if (CLIP(value).empty()) {
      ShowActive = 1;
      ShowInactive = 1;
      return;
    }
    // A missing character or one that is not a digit counts as 0, so a stored "1" shows active
    // customers alone.
    const auto digit = [&](std::size_t i) -> Byte {
      return i < value.size() && value[i] >= '0' && value[i] <= '9' ? static_cast<Byte>(value[i] - '0') : 0;
    };
    ShowActive = digit(0);
    ShowInactive = digit(1);
  }

  // The order of the two digits must match readShowFlags, which tells them apart by position.
  void writeShowFlags() const {
    PUTINI(kCustomerIniSection, kCustomerIniKey, std::to_string(ShowActive) + std::to_string(ShowInactive),
           iniFile());
  }

  // ---- the user's right to change the customer file
  void readUserRights() {
    const db::Read r = readOwnUser(USR);
    // Tells a failed read from a missing user row. Both leave the list read-only, but only after a
    // failed read does refusedReadOnly ask again.
    RightsUnread = r.failed();
    if (!r) {
      MESSAGE((r.failed() ? r.error : errorText(Err::RecordNotFound)) + " Getting User Record");
      // The least rights, until a change asks again.
      ReadOnly = 1;
      return;
    }
    ReadOnly = USR.CustomerAccess == 0 ? 1 : 0;
  }

  bool refusedReadOnly(bool blankBeforeBreak) {
    // Rights that could not be read are asked again; still unread, that is what is said.
    if (RightsUnread) {
      // Asks afresh at the moment of the change, so a passing read error at opening does not lock
      // the user out for as long as the list is open. Once an answer comes, it is kept and the
      // question is not repeated.
      const Holding held = userHolding(&USERFILE_Rec::CustomerAccess);
      if (held == Holding::Unread) {
        tellRightsUnread();
        return true;
      }
      RightsUnread = false;
      ReadOnly = held == Holding::Held ? 0 : 1;
    }
    if (!ReadOnly) return false;
    BEEP(SOUND::SystemExclamation);
    MESSAGE(blankBeforeBreak ? "Your user access level is insufficient |to make changes to the Customer File."
                             : "Your user access level is insufficient|to make changes to the Customer File.",
            "Access Denied", ICON::Exclamation);
    return true;
  }

  // A row with id 0 left behind by an insert that never finished. Removed through the file
  // alone: the customer relations would take every row whose customer id is 0 with it, and
  // remit-to addresses of vendors are such rows.
  static void removeLeftoverRow() {
    ARC.CustomerID = 0;
    FileManager& customers = Access::get(ARCUST);
    // When no row has id 0, the fetch fails without a message and nothing is deleted. ARC is
    // overwritten on the way, which does no harm ahead of an insert.
    if (customers.TryFetch(ARC.KEYCUSTOMERID) == Level::Benign) customers.TryDelete();
  }

  // ---- deleting: what stops it, in order; the first refusal is shown and ends it
  bool deleteRefused() {
    // Expects the customer to be in ARC already, as the checks go by ARC.CustomerID; Ask reads the
    // row first. Rights come before the file checks, so a user without them learns nothing about
    // invoices or receipts.
    if (refusedReadOnly(true)) return true;
    switch (customerInvoiceState(ARC.CustomerID)) {
      case InvoiceState::Open:
        BEEP(SOUND::SystemExclamation);
        MESSAGE("This customer has open invoices in the invoice |file, and cannot be deleted at this time.",
                "Access Denied", ICON::Exclamation);
        return true;
      case InvoiceState::Closed:
        MESSAGE("This customer has invoices in the invoice |file.  Before you delete this customer,| these "
                "invoices must be purged from the system.",
                "Please Purge Invoices", ICON::Information);
        return true;
      // No message here, because the check has already reported the read error. Refusing keeps an
      // unreadable file from being taken for one without invoices; the receipts below follow the
      // same rule.
      case InvoiceState::Unreadable: return true;
      case InvoiceState::None: break;
    }
    // A receipt is reconciled when its linked amounts add up to it. For a receipt of 100.00, links
    // of 60.00 and 30.00 leave 10.00 open, which is Unreconciled; 60.00 and 40.00 make it
    // Reconciled. Either way the delete is refused, only with different advice.
    switch (customerReceiptState(ARC.CustomerID)) {
      case ReceiptState::Unreconciled:
        BEEP(SOUND::SystemExclamation);
        MESSAGE("This customer has unreconciled receipts in the receipt|file, and cannot be deleted at this time.",
                "Access Denied", ICON::Exclamation);
        return true;
      case ReceiptState::Reconciled:
        MESSAGE("This customer has receipts in the receipt|file.  Before you delete this customer,| these "
                "receipts must be purged from the system.",
                "Please Purge Receipts", ICON::Information);
        return true;
      case ReceiptState::Unreadable: return true;
      case ReceiptState::None: break;
    }
    // MESSAGE gives the number of the button pressed, and "Yes" is the first. Any other answer
    // counts as a refusal.
    return MESSAGE("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question, "&Yes|&No") != 1;
  }

  // ---- the buttons of the window
  void search() {
    // Cleared first, so that a search left without a choice is not mistaken for the result of an
    // earlier one. The two flags are handed over so the search starts with the same customers as
    // the list.
    SearchCustomerID = 0;
    SearchShowActive = ShowActive;
    SearchShowInactive = ShowInactive;
    SearchARCust();
    if (SearchCustomerID == 0) return;
    ARC.CustomerID = SearchCustomerID;
    if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign) BRW1.ResetFromFile();
  }

  void sendTo() {
    if (BRW1.Records() == 0) return;
    // The browse may hold just the page on screen; the rest is loaded first so that the whole list
    // is sent.
    if (!BRW1.FileLoaded()) BRW1.LoadAll();
    SendToBlock block;
    block.Kind = 2;
    block.List = &QuickWindow["?Browse:1"];
    block.Title = "Customers";
    block.Module = ds_GetHModule();
    block.Options = 0;
    SendTo_Window(QuickWindow["?Browse:1"], SendToMessage, block);
  }

  // The highlighted row's customer, read whole into the ARCUST buffer.
  bool loadHighlighted() {
    // False for an empty list or when no row is highlighted, and also when the record cannot be
    // read. Callers must then leave ARC alone, since it may hold another customer.
    if (BRW1.Records() == 0 || BRW1.CurrentChoice() == 0) return false;
    return BRW1.UpdateViewRecord() == Level::Benign;
  }

  void printEnvelope() {
    ThisWindow.Update();
    if (!loadHighlighted()) return;
    // The file name takes ten characters, as for contacts, and the number follows: customer 42
    // gives "ARCust    42".
    ReportFilter = "ARCust    " + std::to_string(ARC.CustomerID);
    openProcedure("BROWSEENVELOPE");
  }

  void email() {
    if (loadHighlighted()) sendEmailTo(ARC.Contact.view(), ARC.Email.view());
  }

  void updateSendTo() { QuickWindow["?SendTo"].disable(BRW1.Records() == 0); }

  // Rows of inactive customers in green, but for the address and the external id.
  void colourRow(ListRow& r) const {
    if (List1.value(r, ARC.Active).toInt() != 0) return;
    // The numbers are positions in List1, counted from 0: ID, name, contact, phone and email.
    // Moving or adding a column there means changing them here. The four colours are text and
    // background, first for a normal row and then for the selected one.
    for (const std::size_t c : {0, 1, 3, 5, 6}) r.colors[c] = {kInactiveText, COLOR::None, kInactiveSelectedText, COLOR::None};
  }

  BrowseList List1{"?Browse:1",
                   {
                       Column(ARC.CustomerID, "ID", 26).right().pic("@n_6").withColors(),
                       Column(ARC.CustomerName, "Customer Name", 122).resize().withColors(),
                       Column(ARC.Address, "Address", 108).resize().withColors(),
                       Column(ARC.Contact, "Contact", 63).resize().withColors(),
                       Column(ARC.ExternalID, "External ID", 42).withColors(),
                       Column(ARC.Phone, "Phone", 56).withColors(),
                       Column(ARC.Email, "Email", 120).withColors(),
                   }};
  db::View View1;
  Str<20> Locator;
  Byte ShowActive = 1;
  Byte ShowInactive = 1;
  Byte ReadOnly = 0;
  bool RightsUnread = false;  // the user's row could not be read when the list opened

  Window QuickWindow{"P1$QUICKWINDOW", "Customer Entry"};
  IncrementalLocatorClass Locator1;

  struct BRW1Class : BrowseClass {
    CustomerList& p;
    explicit BRW1Class(CustomerList& proc) : p(proc) {}

    // The base class fills the queue buffer from the record first; colouring before that would
    // judge the previous row.
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      p.colourRow(p.List1.queue().buffer());
    }

    // The list's own actions are on its menu once it first resets; "SendTo" follows them.
    void Reset(bool force) override {
      BrowseClass::Reset(force);
      // Reset runs many times but the menu item may be added once, hence the flag. The item mimics
      // the button, so it leads to the same sendTo.
      if (sendToItem || !Owner().Win) return;
      sendToItem = true;
      if (Popup.Items()) Popup.AddItem("-");
      Popup.AddItemMimic("SendTo", "?SendTo");
    }

    // The number of rows is known once a page is in, so this is where the stripes are laid and the
    // "SendTo" button is switched off for an empty list.
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
      p.updateSendTo();
    }

    // The gate for every insert, change and delete. Notify ends the request here, before the base
    // class can open the form.
    Level Ask(Long request) override {
      switch (request) {
        case InsertRecord:
          if (p.refusedReadOnly(false)) return Level::Notify;
          removeLeftoverRow();
          break;
        case ChangeRecord:
          if (p.refusedReadOnly(true)) return Level::Notify;
          break;
        case DeleteRecord:
          // Must come before deleteRefused, which would otherwise check whichever customer was
          // last in ARC.
          if (UpdateViewRecord() != Level::Benign) return Level::Notify;
          if (p.deleteRefused()) return Level::Notify;
          // The form deletes the customer through the customer relations, which remove its
          // attachments (and, once that transaction has committed, their stored files) with it:
          // nothing of the customer goes unless the customer itself does.
          break;
        default: break;
      }
      return BrowseClass::Ask(request);
    }

    // The caller reads the whole customer from the buffer, not only the columns shown.
    void Select() override {
      // If the row cannot be read nothing is selected, so the caller is not told of a choice while
      // the buffer holds another customer.
      if (UpdateViewRecord() != Level::Benign) return;
      BrowseClass::Select();
    }
    bool sendToItem = false;
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    CustomerList& p;
    explicit ThisWindowClass(CustomerList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseARCust"), p(proc) {
      // The invoice and receipt files are listed for the checks before a delete, which walk ARINV,
      // ARRCPT and ARINVREC; the list itself shows nothing from them.
      relates({ARCUST, ARINV, IMAGES, USERFILE});
      accesses({ARRCPT, ARINVREC});
      helpTopic("html/AR_Customers.htm");
      autoEntry({"?Locator"});
    }

    Level SetUp() override {
      // Comes first because the filter below works with these flags from the first page on.
      p.readShowFlags();
      BrowseClass& b = p.BRW1;
      b.Init("?Browse:1", p.List1.source(), p.View1, *this, Relate::get(ARCUST));
      p.List1.bind(b);
      b.AddSortOrder(ARC.KEYCUSTOMERNAME);
      p.Locator1.Init("?Locator", p.Locator);
      b.AddLocator(p.Locator1);
      // In the browse's own binding scope, which ends with it.
      BIND("ShowActive", p.ShowActive);
      BIND("ShowInactive", p.ShowInactive);
      // The names in the text are those bound just above. With ShowActive 1 and ShowInactive 0
      // only rows with Active 1 pass; with both at 0 the list is empty.
      b.SetFilter("((ShowActive=1 AND ARC:Active=1) OR (ShowInactive=1 AND ARC:Active=0))");
      // As reset fields, the two flags make the browse reload its rows when either has changed
      // since the last reset.
      b.AddResetField(p.ShowActive);
      b.AddResetField(p.ShowInactive);
      Window& w = p.QuickWindow;
      b.SelectControl = w.feq("?Select");
      // In a view the three editing buttons are not handed to the browse, so they start no request
      // there.
      if (Request != ViewRecord) {
        b.InsertControl = w.feq("?Insert");
        b.ChangeControl = w.feq("?Change");
        b.DeleteControl = w.feq("?Delete");
      }
      // Has to match the number CallProcedure tests for, or Insert, Change and Delete would open
      // nothing.
      b.AskProcedure = 1;
      ownList(b, p.List1, &p.Locator1);
      // A look-up opens at the customer its caller left in the buffer (the number typed in a
      // receipt or a report's limits); a number no customer has opens the list at the top.
      if (Request == SelectRecord && ARC.CustomerID != 0 &&
          Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign) {
        b.ResetFromFile();
      }
      return Level::Benign;
    }

    void Opened() override {
      Resizer.SetStrategy("?Browse:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      p.readUserRights();
      if (GlobalReportLimit == 1492) GlobalReportLimit = 1;
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      p.QuickWindow.alert(KEY::F2);
    }

    Level Kill() override {
      const Level rv = ProcedureWindow::Kill();
      // Saved on every close, whatever the request: the list closed last decides.
      if (rv == Level::Benign) p.writeShowFlags();
      return rv;
    }

    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        // Posted as a press of the button, so F2 and a click take the same path through
        // TakeAccepted. The key arrives here because SetAlerts has registered it.
        POST(EVENT::Accepted, "?Search");
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }

    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?Search")) {
        p.search();
      } else if (f == w.feq("?ShowActive") || f == w.feq("?ShowInactive")) {
        // The box has already changed its flag; the reset lets the browse notice that and apply
        // the filter again.
        Reset();
      } else if (f == w.feq("?SendTo")) {
        p.sendTo();
      } else if (f == w.feq("?Training")) {
        PLAYTRAINING("ARCust");
        PRESSKEY(KEY::Tab);
      } else if (f == w.feq("?Help")) {
        PRESSKEY(KEY::F1);
      } else if (f == w.feq("?PrintEnvelope")) {
        p.printEnvelope();
      } else if (f == w.feq("?Email")) {
        p.email();
      } else if (f == w.feq("?Close")) {
        // Closing a look-up without a choice must answer "cancelled", or the caller would take
        // whatever is in ARC for the chosen customer. For the plain list, closing is the normal
        // end.
        SetResponse(OriginalRequest == SelectRecord ? RequestCancelled : RequestCompleted);
      }
      return ProcedureWindow::TakeAccepted();
    }

    Level TakeWindowEvent() override {
      // Puts the focus on the list, not on the first button, so the keyboard works on the rows at
      // once.
      if (EVENT() == EVENT::OpenWindow) SELECT("?Browse:1");
      return ProcedureWindow::TakeWindowEvent();
    }

    void CallProcedure(int number, Long) override {
      if (number == 1) openProcedure("UpdateARCust");
    }
  } ThisWindow{*this};
};

}  // namespace

// The list object lasts for one call; what remains for the caller is GLOBALRESPONSE and, after a
// selection, the customer in ARC.
void BrowseARCust() {
  CustomerList list;
  list();
}

}  // namespace crv::ar
