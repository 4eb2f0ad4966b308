// The phase form: one line's figures of the draw in progress, entered from either side (this
// application or to date, as an amount, a percent or a quantity), with its retainage kept in
// step.
#include <cmath>

#include "draws/drawfigures.h"
#include "draws/drawprocedures.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/relation.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/ui/ui.h"

namespace crv::draws {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// Rounds to two decimals, for amounts and percents alike: 33.3333 is kept as 33.33.
Decimal cents(double v) { return Decimal::fromDouble(v, 2); }

// The fields are bound straight to the JCP record and the DRAW work values. When a billing or
// quantity field changes, its method rebuilds the opposite side from the rule that to date = prior
// + this application, then brings the retainage along through retainageStep. The retainage fields
// run the other way and leave the billing alone. An added entry path has to leave both sides
// agreeing, because TakeCompleted works from the figures these methods left behind.
class PhaseForm {
 public:
  PhaseForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX) + 4, static_cast<int>(MAXHEIGHT) - 165, 420, 150).icon("Ar.ico");
    w.prompt("?ThisApp:Prompt", "This Application").at(80, 6);
    w.prompt("?ToDate:Prompt", "Totals to Date").at(170, 6);
    w.prompt("?Percent:Prompt", "Percent").at(260, 6);
    w.prompt("?Scheduled:Prompt", "Scheduled").at(320, 6);
    w.prompt("?Billing:Prompt", "Billing Amount").at(8, 20);
    w.entry("?JCP:CurrentBilled", JCP.CurrentBilled, "@n-19.2b").at(80, 20, 80, 10);
    w.entry("?BilledToDate", DRAW.BilledToDate, "@n-19.2b").at(170, 20, 80, 10);
    w.spin("?CompletedPercent", DRAW.CompletedPercent, "@n-8.2b", Value(-999), Value(999)).at(260, 20, 50, 10);
    w.string("?JCP:ContractAmount", JCP.ContractAmount, "@n-19.2b").at(320, 20, 80, 10);
    // The quantity controls start disabled; Opened enables them only for a line with an estimated
    // quantity.
    w.prompt("?Quantity:Prompt", "Billing Quantity").at(8, 34).disable();
    w.entry("?JCP:CurrentQuantity", JCP.CurrentQuantity, "@n-19.2b").at(80, 34, 80, 10).disable();
    w.entry("?QuantityToDate", DRAW.QuantityToDate, "@n-19.2b").at(170, 34, 80, 10).disable();
    w.string("?JCP:EstimatedQuantity", JCP.EstimatedQuantity, "@n-19.2b").at(320, 34, 60, 10);
    w.string("?JCP:UnitName", JCP.UnitName, "@s5").at(384, 34, 30, 10);
    w.prompt("?Retainage:Prompt", "Retainage").at(8, 48);
    w.entry("?JCP:CurrentRetainage", JCP.CurrentRetainage, "@n-19.2b").at(80, 48, 80, 10);
    w.entry("?Retainage", DRAW.Retainage, "@n-19.2b").at(170, 48, 80, 10);
    w.spin("?RetainagePercent", DRAW.RetainagePercent, "@n-8.2b", Value(-999), Value(999)).at(260, 48, 50, 10);
    w.prompt("?Stored:Prompt", "Stored Material").at(8, 62);
    w.entry("?JCP:CurrentStoredMaterial", JCP.CurrentStoredMaterial, "@n-19.2b").at(80, 62, 80, 10);
    w.prompt("?Previous:Prompt", "Previous Billings").at(8, 76);
    // Two controls share this spot and this field: the read-only string shows first, and the
    // hidden entry replaces it while ?EditPrevious is ticked.
    w.string("?JCP:PriorAmountDue:Display", JCP.PriorAmountDue, "@n-19.2b").at(80, 76, 80, 10);
    w.entry("?JCP:PriorAmountDue", JCP.PriorAmountDue, "@n-19.2b").at(80, 76, 80, 10).hide();
    w.check("?EditPrevious", "Edit", EditPrevious).at(170, 76);
    w.button("?OK", "&OK").at(260, 128, 45, 14).def();
    w.button("?Cancel", "Cancel").at(310, 128, 45, 14);
    w.button("?Help", "Help").at(360, 128, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // RetainageOverride at 1 makes retainageStep use the percent in DRAW, at 0 the one in
  // JCP.AIARetainage. Opened sets it for the line and the retainage entries turn it on; no entry
  // turns it off again.
  Byte EditPrevious = 0, RetainageOverride = 0, PhaseHasHistory = 0;
  // Has to stay declared before ThisWindow, whose constructor is handed this window.
  Window QuickWindow{"P53$QUICKWINDOW", "Changing a Billing Phase"};

  // The amount retainage is taken on: the work billed to date plus this application's stored
  // material.
  Decimal base() const { return Decimal(DRAW.BilledToDate) + Decimal(JCP.CurrentStoredMaterial); }
  void percentFromBilled() {
    const Decimal k = JCP.ContractAmount;
    // Without a scheduled value there is nothing to divide by, so the percent is left as it stood.
    // With 2,500.00 billed of 10,000.00 it becomes 25.
    if (!k.isZero()) DRAW.CompletedPercent = Decimal(DRAW.BilledToDate).toDouble() / k.toDouble() * 100;
  }
  // Works the percent out of the retainage amount, not the reverse: 500.00 held on a base of
  // 5,000.00 gives 10. With nothing billed and nothing stored to date the percent already in DRAW
  // stays.
  void retainageFromPercent() {
    if (!Decimal(DRAW.BilledToDate).isZero() || !Decimal(DRAW.StoredToDate).isZero()) {
      const Decimal b = base();
      // The test above looks at stored to date while the base takes only the current stored
      // material, so the base can still be zero here and needs its own check.
      DRAW.RetainagePercent = b.isZero() ? Decimal(0) : cents(Decimal(DRAW.Retainage).toDouble() / b.toDouble() * 100);
    }
  }
  // The retainage of the line at the percentage in force.
  void retainageStep(bool quantity) {
    const double inForce = RetainageOverride ? Decimal(DRAW.RetainagePercent).toDouble() : JCP.AIARetainage;
    if (quantity) {
      // Quantity entries apply the percent rounded to a whole number, halves going away from zero.
      // On a base of 10,000.00 at 7.5 percent this gives 800.00, against 750.00 on the other
      // branch.
      DRAW.Retainage = cents(base().toDouble() * std::round(inForce) / 100);
    } else {
      DRAW.Retainage = cents(base().toDouble() * inForce / 100);
    }
    // An overridden percent is the user's own and must not be replaced by the line's standard one.
    if (!RetainageOverride) DRAW.RetainagePercent = cents(JCP.AIARetainage);
    // Prior retainage is fixed, so the whole change falls on this application and can turn it
    // negative when the base shrinks.
    JCP.CurrentRetainage = Decimal(DRAW.Retainage) - Decimal(JCP.PriorRetainage);
    DISPLAY();
  }
  void fromCurrentBilled() {
    // The to-date amount comes first, because both the percent and the retainage base are read
    // from it.
    DRAW.BilledToDate = Decimal(JCP.PriorBilled) + Decimal(JCP.CurrentBilled);
    percentFromBilled();
    retainageStep(false);
  }
  void fromBilledToDate() {
    percentFromBilled();
    JCP.CurrentBilled = Decimal(DRAW.BilledToDate) - Decimal(JCP.PriorBilled);
    retainageStep(false);
  }
  void fromPercent() {
    // 40 percent of a scheduled 12,500.00 is 5,000.00 to date; with 3,000.00 billed before, this
    // application becomes 2,000.00. The percent stays as entered and is not recomputed from the
    // rounded amount.
    DRAW.BilledToDate = cents(DRAW.CompletedPercent * Decimal(JCP.ContractAmount).toDouble() / 100);
    JCP.CurrentBilled = Decimal(DRAW.BilledToDate) - Decimal(JCP.PriorBilled);
    retainageStep(false);
  }
  void fromCurrentQuantity() {
    DRAW.QuantityToDate = Decimal(JCP.PriorQuantity) + Decimal(JCP.CurrentQuantity);
    // Only this application's units are priced; earlier billings stay at the amount they were
    // billed. At a price of 10.00, with 5 units billed before for 45.00, entering 3 gives 30.00
    // now and 75.00 to date.
    JCP.CurrentBilled = (Decimal(JCP.CurrentQuantity) * Decimal(JCP.UnitPrice)).rounded(2);
    DRAW.BilledToDate = Decimal(JCP.PriorBilled) + Decimal(JCP.CurrentBilled);
    percentFromBilled();
    retainageStep(true);
  }
  void fromQuantityToDate() {
    JCP.CurrentQuantity = Decimal(DRAW.QuantityToDate) - Decimal(JCP.PriorQuantity);
    // Here all units to date are priced, and this application absorbs any difference from earlier
    // billings. In the same case, entering 8 to date gives 80.00, which leaves 35.00 for this
    // application rather than 30.00.
    DRAW.BilledToDate = (Decimal(DRAW.QuantityToDate) * Decimal(JCP.UnitPrice)).rounded(2);
    percentFromBilled();
    JCP.CurrentBilled = Decimal(DRAW.BilledToDate) - Decimal(JCP.PriorBilled);
    retainageStep(true);
  }
  void fromCurrentRetainage() {
    // From here on, billing changes follow the percent this amount implies instead of the line's
    // standard one.
    RetainageOverride = 1;
    DRAW.Retainage = Decimal(JCP.CurrentRetainage) + Decimal(JCP.PriorRetainage);
    retainageFromPercent();
    DISPLAY();
  }
  void fromRetainage() {
    RetainageOverride = 1;
    retainageFromPercent();
    JCP.CurrentRetainage = Decimal(DRAW.Retainage) - Decimal(JCP.PriorRetainage);
    DISPLAY();
  }
  void fromRetainagePercent() {
    RetainageOverride = 1;
    // Computed directly instead of through retainageStep, so the percent just entered is applied
    // in full, whole or not.
    DRAW.Retainage = cents(base().toDouble() / 100 * Decimal(DRAW.RetainagePercent).toDouble());
    JCP.CurrentRetainage = Decimal(DRAW.Retainage) - Decimal(JCP.PriorRetainage);
    DISPLAY();
  }
  void fromStored() {
    DRAW.StoredToDate = Decimal(JCP.PriorStoredMaterial) + Decimal(JCP.CurrentStoredMaterial);
    // Stored material is part of the retainage base, so the retainage moves although the billed
    // amount does not.
    retainageStep(false);
  }

  // Stored material is material on hand: never below nothing, never more than the work the
  // line has left to complete.
  bool storedRefused() {
    const Decimal stored = JCP.CurrentStoredMaterial;
    const Decimal left = Decimal(JCP.ContractAmount) - Decimal(DRAW.BilledToDate);
    if (stored.sign() < 0) {
      MESSAGE("The stored material of a phase cannot be less than zero.", "Stored Material", ICON::Exclamation,
              BUTTON::OK);
      return true;
    }
    // The ceiling applies only to a positive scheduled value. With 10,000.00 scheduled and
    // 7,500.00 billed, 2,500.00 passes and 2,500.01 is refused.
    if (Decimal(JCP.ContractAmount).sign() > 0 && stored > left) {
      MESSAGE("The stored material of this phase cannot be more than the " + left.toString(2) +
                  " of its scheduled value that is not yet completed.",
              "Stored Material", ICON::Exclamation, BUTTON::OK);
      return true;
    }
    return false;
  }

  struct ThisWindowClass : ProcedureWindow {
    PhaseForm& p;
    explicit ThisWindowClass(PhaseForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateAIAPhase"), p(proc) {
      relates({FILES::JCCOH});
      helpTopic("html/AR_AIA_Draw_Request.htm#ar_change_phase_button");
      fieldNavigation({"?OK"});
    }
    Level SetUp() override {
      // Lines can be changed here but not added, so an insert request ends before any record is
      // primed.
      if (GLOBALREQUEST == InsertRecord) {
        errorsInUse().Throw(23);
        return Level::Notify;
      }
      AddUpdateFile(Relate::get(JCPHASE));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      ChangeMessage = "Changing a Billing Phase  (" + JCP.Description.clip() + ")";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // The guard keeps these handlers quiet while all fields are being accepted together.
      // Otherwise each would recompute in turn: the retainage ones would switch the override on,
      // and the quantity ones would price the billed amount afresh.
      onAccepted("?JCP:CurrentBilled", [this] { if (!AcceptingAll()) p.fromCurrentBilled(); });
      onAccepted("?BilledToDate", [this] { if (!AcceptingAll()) p.fromBilledToDate(); });
      onAccepted("?CompletedPercent", [this] { if (!AcceptingAll()) p.fromPercent(); });
      // Stepping the spin control recalculates at once, without waiting for the field to be
      // accepted.
      onNewSelection("?CompletedPercent", [this] { p.fromPercent(); });
      onAccepted("?JCP:CurrentQuantity", [this] { if (!AcceptingAll()) p.fromCurrentQuantity(); });
      onAccepted("?QuantityToDate", [this] { if (!AcceptingAll()) p.fromQuantityToDate(); });
      onAccepted("?JCP:CurrentRetainage", [this] { if (!AcceptingAll()) p.fromCurrentRetainage(); });
      onAccepted("?Retainage", [this] { if (!AcceptingAll()) p.fromRetainage(); });
      onAccepted("?RetainagePercent", [this] { if (!AcceptingAll()) p.fromRetainagePercent(); });
      onNewSelection("?RetainagePercent", [this] { p.fromRetainagePercent(); });
      onAccepted("?JCP:CurrentStoredMaterial", [this] { if (!AcceptingAll()) p.fromStored(); });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      onAccepted("?EditPrevious", [this] {
        p.QuickWindow["?JCP:PriorAmountDue:Display"].hide(p.EditPrevious == 1);
        p.QuickWindow["?JCP:PriorAmountDue"].hide(p.EditPrevious != 1);
        DISPLAY();
      });
      return Level::Benign;
    }
    void Opened() override {
      // The line's retainage percent as its row in the draw list shows it.
      DRAW.RetainagePercent = phaseFigures(JCP).retainagePercent.rounded(0);
      DRAW.BilledToDate = Decimal(JCP.PriorBilled) + Decimal(JCP.CurrentBilled);
      // percentFromBilled leaves the percent alone when there is no scheduled value, so it is
      // zeroed here; otherwise the value already in DRAW would show.
      if (!Decimal(JCP.ContractAmount).isZero()) p.percentFromBilled();
      else DRAW.CompletedPercent = 0;
      DRAW.QuantityToDate = Decimal(JCP.PriorQuantity) + Decimal(JCP.CurrentQuantity);
      DRAW.Retainage = Decimal(JCP.PriorRetainage) + Decimal(JCP.CurrentRetainage);
      DRAW.StoredToDate = Decimal(JCP.PriorStoredMaterial) + Decimal(JCP.CurrentStoredMaterial);
      // Needs the to-date figures set above. It replaces the whole-number percent taken from
      // phaseFigures, which therefore survives only on a line with nothing billed or stored to
      // date.
      p.retainageFromPercent();
      // A line whose retainage already departs from the standard keeps its own percent. With a
      // standard of 10 and 400.00 held on 5,000.00, the percent is 8 and the override starts on. A
      // percent of zero does not count as a departure, so the next billing entry applies the
      // standard.
      p.RetainageOverride = JCP.AIARetainage != Decimal(DRAW.RetainagePercent).toDouble() &&
                                    !Decimal(DRAW.RetainagePercent).isZero()
                                ? 1
                                : 0;
      // TakeCompleted reads this: a line with no earlier figures may keep stored material even at
      // zero percent complete.
      p.PhaseHasHistory = !Decimal(JCP.PriorBilled).isZero() || !Decimal(JCP.PriorStoredMaterial).isZero() ||
                                  !Decimal(JCP.PriorRetainage).isZero()
                              ? 1
                              : 0;
      if (!Decimal(JCP.EstimatedQuantity).isZero())
        for (const char* id : {"?Quantity:Prompt", "?JCP:CurrentQuantity", "?QuantityToDate"}) p.QuickWindow[id].enable();
      DISPLAY();
    }
    Level TakeCompleted() override {
      if (Request == ChangeRecord) {
        // The to-date amount decides, and this application is derived from it once more before the
        // checks and the amount due.
        JCP.CurrentBilled = Decimal(DRAW.BilledToDate) - Decimal(JCP.PriorBilled);
        if (p.storedRefused()) {
          // Returning here, ahead of the base class call, keeps the form open on the field to be
          // corrected.
          SELECT("?JCP:CurrentStoredMaterial");
          return Level::Notify;
        }
        // A line taken back to nothing completed keeps no stored material (one without a
        // scheduled value has no percent to go by and keeps its own).
        if (DRAW.CompletedPercent == 0 && p.PhaseHasHistory == 1 && !Decimal(JCP.ContractAmount).isZero()) {
          JCP.PriorStoredMaterial = 0;
          JCP.CurrentStoredMaterial = 0;
        }
        // Comes after the stored material may have been cleared, so that the amount due is worked
        // out from the final figures.
        JCP.CurrentAmountDue = amountDue(JCP);
        DRAW.NextPhaseRequested = 1;
      }
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateAIAPhase() {
  PhaseForm form;
  form();
}

}  // namespace crv::draws
