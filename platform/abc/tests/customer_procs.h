/*
 * Runs three nested window procedures that hand work to each other by number: the customer list
 * calls the form as procedure 1, and the form calls the tax-code list as procedure 2. Each entry
 * function builds a new procedure object, runs its window and stores the result in GLOBALRESPONSE.
 * Data passes between them through the ARC and ART record buffers, not through arguments, so the
 * form edits ARC in place and reads the chosen code from ART. Every Init opens its table after the
 * base Init succeeds, and the matching Kill closes it.
 */
#pragma once
// The example pair, written the way the module writes its procedures: the customer list
// (a browse over ARCUST with an incremental locator, two filter check boxes as reset fields,
// insert/change/delete through the form, select mode), the customer form (tabs, pictures, a
// look-up button, the OK checks, the changed-record check of the framework) and the tax-code
// look-up list the form opens in select mode.
#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/abc/tests/company_fixture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/ui/ui.h"

namespace abcdata {

using namespace crv::ui;

// Declared ahead because the CallProcedure overrides call these functions before their definitions
// appear.
Long BrowseTaxCodes();
Long UpdateCustomer();

// What a test wants of the form.
struct FormSetup {
  DeleteMode del = DeleteMode::Warn;
};
// One object for the whole program, not one per thread. Init copies the value into DeleteAction,
// so set it before the form starts; it stays in force for later forms until changed.
inline FormSetup FormConfig;

// ---- the customer list -------------------------------------------------------------------------

class BrowseCustomersProc {
 public:
  // Each shown value has its own CellColors beside it, so cells in a row can be coloured
  // separately. Active is filled from the record but has no column.
  struct Row {
    Long CustomerID = 0;
    CellColors IDColors;
    Str<50> CustomerName;
    CellColors NameColors;
    Str<20> Phone;
    CellColors PhoneColors;
    Byte Active = 0;
  };

  BrowseCustomersProc() {
    // Fields are registered in the order of the list's columns (ID, name, phone), each with
    // colours because each column asks for them. Keep both sequences in step.
    Source.field(&Row::CustomerID).colors(&Row::IDColors);
    Source.field(&Row::CustomerName).colors(&Row::NameColors);
    Source.field(&Row::Phone).colors(&Row::PhoneColors);
    Window& w = QuickWindow;
    w.at(0, 0, 320, 200).icon("Ar.ico").resizable();
    w.prompt("?Locator:Prompt", "&Locator:").at(4, 4);
    w.entry("?Locator", Locator, "@s20").at(40, 4, 80, 10);
    w.list("?Browse:1")
        .at(4, 18, 312, 110)
        .imm()
        .from(Source)
        .columns({
            Col("ID", 26).right().pic("@n06").withColors().named("ARC:CustomerID"),
            Col("Customer Name", 122).resize().withColors().named("ARC:CustomerName"),
            Col("Phone", 56).withColors().pic("@s20").named("ARC:Phone"),
        });
    w.button("?Select", "&Select").at(4, 134, 45, 14);
    w.button("?Insert", "&Insert").at(54, 134, 45, 14);
    w.button("?Change", "&Change").at(104, 134, 45, 14);
    w.button("?Delete", "&Delete").at(154, 134, 45, 14);
    w.check("?ShowActive", "Show Active Customers", ShowActive).at(4, 154);
    w.check("?ShowInactive", "Show Inactive Customers", ShowInactive).at(120, 154);
    w.button("?Close", "Close").at(270, 180, 45, 14);
  }

  // Leaves null rather than a dangling pointer once the list has ended.
  ~BrowseCustomersProc() { Open = nullptr; }

  Long operator()() {
    // Set before Run, so that the pointer is already valid while the window is running.
    Open = this;
    return ThisWindow.Run();
  }
  // The list running on this thread (tests reach its browse through it).
  static inline thread_local BrowseCustomersProc* Open = nullptr;

  Byte ShowActive = 1;
  Byte ShowInactive = 1;
  Str<20> Locator;
  Queue<Row> Rows;
  // Holds on to Rows, so Rows must be declared, and therefore constructed, first.
  QueueSource<Row> Source{Rows};
  db::View View{ARCUST};
  IncrementalLocatorClass Locator1;
  Window QuickWindow{"P1$QUICKWINDOW", "Customer Entry"};

  struct BRW1Class : BrowseClass {
    BrowseCustomersProc& p;
    explicit BRW1Class(BrowseCustomersProc& proc) : p(proc) {}
    // Inactive customers in green.
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      Row& r = p.Rows.buffer();
      // Active customers get the default colours explicitly, which clears any green left in the
      // row buffer by an earlier inactive customer. The phone cell is not included.
      const CellColors c = ARC.Active ? CellColors{} : CellColors{COLOR::Green, COLOR::None, COLOR::Lime, COLOR::None};
      r.IDColors = r.NameColors = c;
    }
    // Every page is striped.
    void TakePageLoaded() override {
      // Queue entries count from 1, and an empty page skips the loop. Only the background changes,
      // so the green set in SetQueueRecord survives. Row 1 gets None, row 2 BtnFace, row 3 None:
      // the stripe follows the position on the page, not the customer.
      for (int i = 1; i <= p.Rows.RECORDS(); ++i) {
        Row& r = p.Rows.entry(i);
        const Color bg = i % 2 == 0 ? COLOR::BtnFace : COLOR::None;
        r.IDColors.bg = r.NameColors.bg = r.PhoneColors.bg = bg;
      }
    }
  } BRW1{*this};

  struct ThisWindowClass : WindowManager {
    // A nested class has no implicit access to the enclosing object, so the procedure's members
    // are reached through this reference.
    BrowseCustomersProc& p;
    explicit ThisWindowClass(BrowseCustomersProc& proc) : p(proc) {}

    Level Init() override {
      errorsInUse().SetProcedureName("BrowseARCust");
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      Relate::ARCUST.Open();
      Window& w = p.QuickWindow;
      BRW1().Init("?Browse:1", p.Source, p.View, *this, Relate::ARCUST);
      // Resolves to the inherited window-opening method, which hides the enclosing class's Open
      // pointer here.
      Open(w);
      // The filter below is plain text, so its names ShowActive and ShowInactive reach these two
      // bytes through BIND.
      BIND("ShowActive", p.ShowActive);
      BIND("ShowInactive", p.ShowInactive);
      BRW1().AddSortOrder(ARC.KEYCUSTOMERNAME);
      p.Locator1.Init("?Locator", p.Locator);
      BRW1().AddLocator(p.Locator1);
      // With the fixture's 29 customers, both boxes ticked pass all 29, ShowActive alone passes 24
      // and ShowInactive alone passes 5. With both cleared neither half can be true, and the list
      // is empty.
      BRW1().SetFilter("((ShowActive=1 AND ARC:Active=1) OR (ShowInactive=1 AND ARC:Active=0))");
      // A change in either reset field makes the browse reload; otherwise ticking a box would
      // alter the byte but leave the old rows showing.
      BRW1().AddResetField(p.ShowActive);
      BRW1().AddResetField(p.ShowInactive);
      BRW1().AddField(ARC.CustomerID, p.Rows.buffer().CustomerID);
      BRW1().AddField(ARC.CustomerName, p.Rows.buffer().CustomerName);
      BRW1().AddField(ARC.Phone, p.Rows.buffer().Phone);
      BRW1().AddField(ARC.Active, p.Rows.buffer().Active);
      BRW1().InsertControl = w.feq("?Insert");
      BRW1().ChangeControl = w.feq("?Change");
      BRW1().DeleteControl = w.feq("?Delete");
      BRW1().SelectControl = w.feq("?Select");
      // Must match the number that CallProcedure tests for.
      BRW1().AskProcedure = 1;
      return Level::Benign;
    }
    Level TakeWindowEvent() override {
      // Puts the focus on the list instead of the locator entry, which is declared before it.
      if (p.QuickWindow.event().event == EVENT::OpenWindow) SELECT("?Browse:1");
      return WindowManager::TakeWindowEvent();
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?Close")) {
        // In select mode Response is left alone, so closing without a choice does not itself
        // report a completed selection to the caller.
        if (Request != SelectRecord) Response = RequestCompleted;
        POST(EVENT::CloseWindow);
      }
      return WindowManager::TakeAccepted();
    }
    Level Kill() override {
      const Level rv = WindowManager::Kill();
      // Balances the Open in Init, and only when the base Kill reports Benign, so a refused Kill
      // does not close the table.
      if (rv == Level::Benign) Relate::ARCUST.Close();
      return rv;
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) UpdateCustomer();
    }
    BRW1Class& BRW1() { return p.BRW1; }
  } ThisWindow{*this};
};

inline Long BrowseCustomers() {
  // A new object for each call, so both check boxes start ticked and the locator starts empty.
  BrowseCustomersProc proc;
  GLOBALRESPONSE = proc();
  return GLOBALRESPONSE;
}

// ---- the customer form ---------------------------------------------------------------------------

class UpdateCustomerProc {
 public:
  // The entries are bound straight to the ARC buffer, so accepted input changes the current record
  // in memory before anything is saved.
  UpdateCustomerProc() {
    Window& w = QuickWindow;
    w.at(0, 0, 280, 150);
    Control& sheet = w.sheet("?Sheet").at(4, 4, 272, 120);
    w.within(sheet, [&] {
      w.within(w.tab("?Tab:General", "&General"), [&] {
        w.prompt("?ARC:CustomerID:Prompt", "Customer ID").at(8, 20);
        w.entry("?ARC:CustomerID", ARC.CustomerID, "@n06").at(80, 20, 30, 10).readOnly();
        w.prompt("?ARC:CustomerName:Prompt", "Customer Name").at(8, 34);
        w.entry("?ARC:CustomerName", ARC.CustomerName, "@s50").at(80, 34, 150, 10);
        w.prompt("?ARC:Phone:Prompt", "Phone").at(8, 48);
        w.entry("?ARC:Phone", ARC.Phone, "@s20").at(80, 48, 60, 10);
        w.prompt("?ARC:TaxCode:Prompt", "Tax Code").at(8, 62);
        w.entry("?ARC:TaxCode", ARC.TaxCode, "@s10").at(80, 62, 40, 10).upr();
        w.button("?LookupTax", "...").at(122, 62, 12, 10);
        w.check("?ARC:Active", "Active", ARC.Active).at(80, 76);
      });
      w.within(w.tab("?Tab:Terms", "&Terms"), [&] {
        w.prompt("?ARC:CreditLimit:Prompt", "Credit Limit").at(8, 20);
        w.entry("?ARC:CreditLimit", ARC.CreditLimit, "@n-15.2").at(80, 20, 60, 10);
        w.prompt("?ARC:NonTaxPermitExpires:Prompt", "Permit Expires").at(8, 34);
        w.entry("?ARC:NonTaxPermitExpires", ARC.NonTaxPermitExpires, "@d2").at(80, 34, 50, 10);
      });
    });
    w.button("?OK", "&OK").at(180, 130, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(230, 130, 45, 14);
  }

  Long operator()() { return ThisWindow.Run(); }

  // Static, so the remembered values outlive this form object and serve the next form on the same
  // thread.
  static inline thread_local FieldHistory<ARCUST_Rec> History;
  Window QuickWindow{"P2$QUICKWINDOW", "Update the Customer File"};

  struct ThisWindowClass : WindowManager {
    UpdateCustomerProc& p;
    explicit ThisWindowClass(UpdateCustomerProc& proc) : p(proc) {}

    Level Init() override {
      errorsInUse().SetProcedureName("UpdateARCust");
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      Relate::ARCUST.Open();
      AddUpdateFile(Relate::ARCUST);
      AddHistoryFile(ARC, History);
      for (const char* id : {"?ARC:CustomerName", "?ARC:Phone", "?ARC:TaxCode"}) AddHistoryField(id);
      DeleteAction = FormConfig.del;
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      // Comes after the delete mode and control numbers are set, so they are in place when the
      // request is prepared. Any result but Benign ends Init before the window opens.
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      Open(p.QuickWindow);
      return Level::Benign;
    }
    void Ask() override {
      if (Request == InsertRecord) {
        ActionMessage = "Adding a Customer  (New)";
      } else if (Request == ChangeRecord) {
        // Built once, before the base Ask runs, so it shows the name as stored, such as "Changing
        // a Customer  (Acme Ltd)", even while the user edits it.
        ActionMessage = "Changing a Customer  (" + ARC.CustomerName.clip() + ")";
      }
      WindowManager::Ask();
    }
    void PrimeFields() override {
      ARC.Active = 1;
      ARC.Type = "O";
      ARC.TaxCode = "TX1";
      WindowManager::PrimeFields();
    }
    Level TakeAccepted() override {
      Window& w = p.QuickWindow;
      const int f = ACCEPTED();
      if (f == w.feq("?LookupTax")) {
        // Brings the screen's current contents into ARC first, so a code still being typed is the
        // one handed to the look-up.
        Update();
        ART.TaxCode = ARC.TaxCode;
        // The look-up leaves its choice in ART. Picking the fixture's TX2 gives ARC the code TX2
        // and the rate 7.5 together; any other response leaves ARC's code and rate as they were.
        if (Run(2, SelectRecord) == RequestCompleted) {
          ARC.TaxCode = ART.TaxCode;
          ARC.TaxRate = ART.TaxRate;
          DISPLAY("?ARC:TaxCode");
        }
      } else if (f == OKControl && CLIP(ARC.CustomerName.str()).empty()) {
        // A name of spaces alone also counts as empty, because it is clipped before the test.
        // Returning here skips the base TakeAccepted, so OK goes no further.
        MESSAGE("Customer Name is Required", "Required Field", ICON::Information);
        SELECT("?ARC:CustomerName");
        return Level::Notify;
      }
      return WindowManager::TakeAccepted();
    }
    Level Kill() override {
      const Level rv = WindowManager::Kill();
      if (rv == Level::Benign) Relate::ARCUST.Close();
      return rv;
    }
    void CallProcedure(int number, Long) override {
      if (number == 2) BrowseTaxCodes();
    }
  } ThisWindow{*this};
};

inline Long UpdateCustomer() {
  UpdateCustomerProc proc;
  GLOBALRESPONSE = proc();
  return GLOBALRESPONSE;
}

// ---- the tax-code look-up -----------------------------------------------------------------------

class BrowseTaxCodesProc {
 public:
  struct Row {
    Str<10> TaxCode;
    Str<30> Description;
    Real TaxRate = 0;
  };

  BrowseTaxCodesProc() {
    // Same order as the list's three columns: code, description, rate.
    Source.field(&Row::TaxCode).field(&Row::Description).field(&Row::TaxRate);
    Window& w = QuickWindow;
    w.at(0, 0, 200, 120);
    w.list("?Browse:1")
        .at(4, 4, 192, 80)
        .imm()
        .from(Source)
        .columns({
            Col("Code", 40).named("ART:TaxCode"),
            Col("Description", 100).named("ART:Description"),
            Col("Rate", 40).right().pic("@n6.3").named("ART:TaxRate"),
        });
    w.button("?Select", "&Select").at(4, 100, 45, 14);
    w.button("?Close", "Close").at(150, 100, 45, 14);
  }

  Long operator()() { return ThisWindow.Run(); }

  Queue<Row> Rows;
  QueueSource<Row> Source{Rows};
  db::View View{ARTCODE};
  StepLocatorClass Locator1;
  Window QuickWindow{"P3$QUICKWINDOW", "Select a Tax Code"};
  BrowseClass BRW1;

  struct ThisWindowClass : WindowManager {
    BrowseTaxCodesProc& p;
    explicit ThisWindowClass(BrowseTaxCodesProc& proc) : p(proc) {}
    Level Init() override {
      errorsInUse().SetProcedureName("BrowseTaxCodes");
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      Relate::ARTCODE.Open();
      p.BRW1.Init("?Browse:1", p.Source, p.View, *this, Relate::ARTCODE);
      Open(p.QuickWindow);
      p.BRW1.AddSortOrder(ART.KEYTAXCODE);
      p.BRW1.AddLocator(p.Locator1);
      p.BRW1.AddField(ART.TaxCode, p.Rows.buffer().TaxCode);
      p.BRW1.AddField(ART.Description, p.Rows.buffer().Description);
      p.BRW1.AddField(ART.TaxRate, p.Rows.buffer().TaxRate);
      // The only button handed to this browse, so the list offers picking but no insert, change or
      // delete.
      p.BRW1.SelectControl = p.QuickWindow.feq("?Select");
      // A look-up starts at the code the caller holds.
      p.BRW1.StartAtCurrent = true;
      return Level::Benign;
    }
    Level TakeAccepted() override {
      // Response is not set here, so Close on its own does not count as a choice.
      if (ACCEPTED() == p.QuickWindow.feq("?Close")) POST(EVENT::CloseWindow);
      return WindowManager::TakeAccepted();
    }
    Level Kill() override {
      const Level rv = WindowManager::Kill();
      // The form reads ART after this close, so the buffer has to keep the chosen row.
      if (rv == Level::Benign) Relate::ARTCODE.Close();
      return rv;
    }
  } ThisWindow{*this};
};

inline Long BrowseTaxCodes() {
  BrowseTaxCodesProc proc;
  GLOBALRESPONSE = proc();
  return GLOBALRESPONSE;
}

}  // namespace abcdata
