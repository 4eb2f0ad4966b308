#pragma once
// The invoice line form's parts, shared by its source files (not for other procedures): the
// window (updateardetail_layout.cpp), what typing in it fills and looks up
// (updateardetail_entry.cpp), the checks of OK and what is written with the line
// (updateardetail_save.cpp), and the wiring (updateardetail.cpp).
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "invoices/invoicemodule.h"
#include "platform/abc/abc.h"
#include "platform/abc/window.h"
#include "platform/db/rows.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/list.h"
#include "platform/ui/ui.h"

namespace crv::ar::lineform {

using abc::Level;

// One serial-numbered unit offered for the line.
struct SerialUnit {
  Str<1> Mark;        // "*" tagged for this line
  Long Icon = 1;      // 1 untagged, 2 tagged
  Str<20> Serial;
  Long PurchaseID = 0;
};

// A number as the messages show it: without trailing zeros of its fraction.
std::string plain(const Decimal& v);
// Whether a typed item id is all digits (a bar code).
bool numeric(std::string_view s);
// The unit rows of item `item` (as typed: case aside), in the order of their key.
db::Read forEachUnitOf(const std::string& item, const std::function<void(const INPURCH_Rec&)>& each);
// The serial number of serial `id`; none when it is not on file.
std::optional<std::string> serialNumberOf(Long id);

class LineForm {
 public:
  LineForm();
  void operator()();

  ui::Window& W() { return QuickWindow; }
  bool jobInvoice() const { return !ARIB.JobID.blank(); }

  // ---- layouts (updateardetail_layout.cpp)
  void show(std::initializer_list<std::string_view> ids, bool on);
  void layoutText(bool text);
  void showIncome(bool on);
  void showCostCode(bool on);
  void showCogs(bool on);
  void showInvAccount(bool on);
  void showPlainItem(bool on);
  void showInvItem(bool on);
  void showEquipment(bool on);
  void showSerials(bool on);
  void itemPrompt();
  bool offersCostCodeBilling() const;
  void layoutRental();
  void layoutInventory();
  void layoutPlain();

  // ---- fills and look-ups (updateardetail_entry.cpp)
  void clearLine();
  void amountRule();
  // The line's item in INM; false when it is not on file.
  bool findItem();
  bool serialized();
  // A typed number that is an item's bar code becomes that item's id.
  void barCode();
  // Answers false when a bundle took the line away (the form is closing).
  bool itemFill();
  bool bundle();
  void costCodeFill();
  void rentalFill();
  void accountDescription();

  // ---- serial units (updateardetail_entry.cpp)
  bool heldHere(const INPURCH_Rec& u) const;
  bool offered(const INPURCH_Rec& u) const;
  void fillSerials();
  void toggleSerial();
  bool taggedUnit(Long purchaseId, bool& listed) const;
  int taggedCount() const;

  // ---- OK and the save (updateardetail_save.cpp)
  // The OK checks of an inventory line; false stops the OK.
  bool stockChecks();
  // Written with the line, in its transaction: units tagged are held for the line, units
  // untagged are freed. A unit another document holds meanwhile is left alone.
  Level writeHolds(bool inserted);

  Queue<SerialUnit> SerialUnits;
  QueueList<SerialUnit> SerialList{SerialUnits,
                                   {ar::Column(&SerialUnit::Mark, "", 10).center().icon([](const SerialUnit& e) {
                                      return std::string(e.Icon == 2 ? "~Checkon.ico" : "~Checkoff.ico");
                                    }),
                                    ar::Column(&SerialUnit::Serial, "Serial Number", 80)}};
  Byte ManualCostOfGoodsSold = 0;
  Str<30> AccountDesc;
  Str<15> LastItemID;
  bool LineSaved = false;
  bool HoldUnits = false;
  static inline thread_local abc::FieldHistory<ARDETB_Rec> History;

  ui::Window QuickWindow{"P808$QUICKWINDOW", "Update the ARDetail File"};

  struct ThisWindowClass : ProcedureWindow {
    LineForm& p;
    explicit ThisWindowClass(LineForm& proc);

    Level SetUp() override;
    void PrimeFields() override;
    void Opened() override;  // updateardetail_layout.cpp
    bool jobInvoice() const { return p.jobInvoice(); }
    static bool MOD_income() { return INVMOD.IncomeAcctOnJobs != 0; }
    bool jobInvoiceHidesIncome() const { return p.jobInvoice() && (!MOD_income() || ARDB.RelieveInventory); }
    void SetAlerts() override;  // updateardetail_layout.cpp

    // updateardetail_entry.cpp: one rule a control.
    void wireEntry();
    // Opens list `n` for a choice; true when a row was chosen.
    bool choose(int n);
    Level itemAccepted();
    Level lookupItem();
    Level invItemAccepted(bool button);
    void rentalSwitched();
    Level equipmentAccepted(bool button);
    void inventorySwitched();
    Level accountAccepted(bool income, bool button);
    Level costCodeAccepted(bool button);
    Level locationAccepted(bool button);
    Level areaAccepted(bool button);

    // updateardetail_save.cpp
    Level TakeAccepted() override;
    Level okChecks();
    // A deleted line leaves no unit held for it.
    Level Kill() override;
    static void releaseHolds(Long line);
    Level SaveCompanions(bool inserted) override;
    Level TakeCompleted() override;

    void CallProcedure(int number, Long) override;
  } ThisWindow{*this};
};

}  // namespace crv::ar::lineform
