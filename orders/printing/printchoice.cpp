/*
 * Turns a press on a print button into the opening of a print procedure by name, picked from the
 * company settings read at that moment. The button functions ask their questions, put the
 * document's id in DECIMALVARIABLE, empty ReportFilter and call printChosen, which passes nothing
 * else on. A designer form is first checked and named in the FRB globals, then the work files are
 * built, then the print runs. The right-click menu works through the same buttons: it sets the
 * preview flag and posts a press, so the flag must last until that press is handled.
 */
#include "orders/printing/printchoice.h"

#include "frame/printmenu.h"
#include "orders/printing/workfiles.h"
#include "platform/abc/exports.h"
#include "platform/components/designer/formfile.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar::orderprint {

namespace FRB = designer::FRB;

// Zero would give "0 times", but the reprint questions call this only for a count other than 0.
std::string countText(int count) {
  if (count == 1) return "once";
  if (count == 2) return "twice";
  return std::to_string(count) + " times";
}

namespace {

// The designer's form named by the settings: its folder and name handed to the engine.
// False (with the message) when it is no form of the company.
bool designerForm(const std::string& path) {
  // The check comes before the globals are written, so a refused path leaves the previously named
  // form in place.
  if (!designer::companyForm(path)) {
    ui::MESSAGE(designer::formRefusal(path), "", ui::ICON::Asterisk);
    return false;
  }
  // The split is at the last backslash, which stays with the folder: "F:\Forms\Order.frm" gives
  // "F:\Forms\" and "Order.frm". A path without a backslash, even one with forward slashes, goes
  // whole into the file name.
  const auto cut = path.find_last_of('\\');
  if (cut == std::string::npos) {
    FRB::REPORTSEARCHPATH = "";
    FRB::REPORTFILENAME = path;
  } else {
    FRB::REPORTSEARCHPATH = path.substr(0, cut + 1);
    FRB::REPORTFILENAME = path.substr(cut + 1);
  }
  // Any other value would open the designer on the form instead of printing it.
  FRB::REPORTEDITACTION = 0;
  return true;
}

// Replaces only 0, the value for one direct print; any other setting is kept.
void previewBack() {
  if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
}

ORHEADER_Rec orderOf(Long id) {
  ORHEADER_Rec o;
  CLEAR(o);
  db::find(o, &ORHEADER_Rec::KEYORDERID, [id](ORHEADER_Rec& k) { k.OrderID = id; });
  return o;
}

}  // namespace

void printChosen(Doc doc) {
  const SYSTEMS_Rec s = companySettings();
  switch (doc) {
    case Doc::Order:
      // The code must match exactly, case included; one that is not recognised falls through to
      // the standard form.
      if (s.SalesOrderFormat.clip() == "ZazaDivov") {
        if (!designerForm(s.SalesOrderForm.clip())) return;
        // The designer print reads the user's work rows, so they have to be built before it opens.
        abc::openProcedure("CreateORPrint");
        abc::openProcedure("PrintSalesOrderFM");
        // GLOBALRESPONSE is shared by the procedures, so it is read straight after the print,
        // before another can change it. The fixed forms below count their own documents.
        if (GLOBALRESPONSE == RequestCompleted) raiseOrderPrintCounts();
      } else {
        abc::openProcedure(s.SalesOrderFormat.clip() == "Vessmont" ? "PrintOrderVessmont" : "PrintOrder");
      }
      return;
    case Doc::PickTicket:
    case Doc::PackSlip: {
      const bool pick = doc == Doc::PickTicket;
      if ((pick ? s.PickTicketFormat : s.PackSlipFormat).clip() == "ZazaDivov") {
        const std::string form = (pick ? s.PickTicketForm : s.PackSlipForm).clip();
        if (!designerForm(form)) return;
        abc::openProcedure("CreateORPrint");
        abc::openProcedure(pick ? "PrintSOPickTicketFM" : "PrintSOPackSlipFM");
      } else {
        abc::openProcedure(pick ? "PrintPickTicket" : "PrintPackSlip");
      }
      return;
    }
    case Doc::Quote:
      if (s.QuoteFormat.clip() == "ZazaDivov") {
        if (!designerForm(s.QuoteForm.clip())) return;
        abc::openProcedure("CreateQuotePrint");
        abc::openProcedure("PrintPriceQuoteFM");
        if (GLOBALRESPONSE == RequestCompleted) raiseQuotePrintCounts();
      } else {
        abc::openProcedure("PrintQuote");
      }
      return;
  }
}

void printOrderButton(Long orderId, bool fromList) {
  const SYSTEMS_Rec s = companySettings();
  const std::string name = s.SalesOrderName.clip();
  if (fromList) {
    // MESSAGE answers with the button's position from 1: here 1 is Highlighted and 2 is Multiple.
    const int choice = ui::MESSAGE("Would you prefer to print a " + name + " Form for |the highlighted order, or for multiple orders?",
                                   "Select Print Process", ui::ICON::Question, "&Highlighted|&Multiple");
    if (choice == 2) {
      abc::openProcedure("LimitPrintOrder");
      previewBack();
      return;
    }
    if (choice != 1) return;
  }
  const ORHEADER_Rec o = orderOf(orderId);
  // A count of 0 skips the question, as && stops there. Yes is the first button here, so only 1
  // goes on to print.
  if (o.OrderPrintCount != 0 &&
      ui::MESSAGE("This " + (fromList ? name : std::string("Sales Order")) + " form has already been printed " +
                      countText(o.OrderPrintCount) + ".|Are you sure you wish to reprint the order?",
                  "Re-Print Order?", ui::ICON::Question, fromList ? "&Yes|No" : "&Yes|&No") != 1) {
    previewBack();
    return;
  }
  // The print takes its order from these globals. ReportFilter is emptied so that limits left by
  // an earlier print don't select other orders.
  DECIMALVARIABLE = Decimal(static_cast<std::int64_t>(orderId));
  ReportFilter = "";
  printChosen(Doc::Order);
  previewBack();
}

void pickTicketButton(Long orderId, bool fromList) {
  if (fromList) {
    const int choice = ui::MESSAGE("Would you prefer to print a Pick Ticket for the highlighted |order, or for multiple orders?",
                                   "Select Print Process", ui::ICON::Question, "&Highlighted|&Multiple|&Cancel");
    if (choice == 2) {
      abc::openProcedure("LimitPrintPickTicket");
      previewBack();
      return;
    }
    if (choice != 1) return;
  }
  const ORHEADER_Rec o = orderOf(orderId);
  if (o.PickTicketCount != 0) {
    const std::string text = fromList ? "The Pick Ticket for this order has already been |printed " + countText(o.PickTicketCount) +
                                            ".  Are you sure you wish to reprint |the Pick Ticket?"
                                      : "The Pick Ticket for this order has already been printed " +
                                            countText(o.PickTicketCount) + ".|Are you sure you wish to reprint the Pick Ticket?";
    // No comes first in this question, so Yes is 2, unlike in the sales order's question.
    if (ui::MESSAGE(text, "Re-Print Pick Ticket", ui::ICON::Question, "&No|&Yes") != 2) {
      previewBack();
      return;
    }
  }
  DECIMALVARIABLE = Decimal(static_cast<std::int64_t>(orderId));
  ReportFilter = "";
  printChosen(Doc::PickTicket);
  previewBack();
}

void packSlipButton(Long orderId) {
  const ORHEADER_Rec o = orderOf(orderId);
  if (o.PackSlipCount != 0 &&
      ui::MESSAGE("The Packing Slip for this order has already been |printed " + countText(o.PackSlipCount) +
                      ".  Are you sure you wish to reprint |the Packing Slip?",
                  "Re-Print Packing Slip", ui::ICON::Question, "&No|&Yes") != 2) {
    previewBack();
    return;
  }
  DECIMALVARIABLE = Decimal(static_cast<std::int64_t>(orderId));
  ReportFilter = "";
  printChosen(Doc::PackSlip);
  previewBack();
}

// Quotes print without a reprint question, whatever their count.
void printQuoteButton(Long quoteId) {
  DECIMALVARIABLE = Decimal(static_cast<std::int64_t>(quoteId));
  ReportFilter = "";
  printChosen(Doc::Quote);
  previewBack();
}

void alertPrintMenu(ui::Window& w, std::initializer_list<const char*> buttons) {
  // Without this registration a right click raises no AlertKey event for takePrintMenu to find.
  for (const char* b : buttons) w[b].alert(ui::KEY::MouseRight);
}

bool takePrintMenu(ui::Window& w, std::initializer_list<const char*> buttons) {
  const ui::EventInfo& ev = w.event();
  if (ev.event != ui::EVENT::AlertKey || ev.key != ui::KEY::MouseRight) return false;
  for (const char* b : buttons) {
    if (ev.field != w.feq(b)) continue;
    const int choice = ui::POPUP(kPrintMenu);
    // Set before the press is posted, because the button's handler runs later and its print reads
    // the flag; previewBack then restores 1.
    if (choice == PrintDirect) GLO.PRINTPREVIEW = 0;
    if (choice == PrintPreview || choice == PrintDirect) ui::POST(ui::EVENT::Accepted, w.feq(b));
    // Also true when the menu was closed without a choice, since the click has been dealt with.
    return true;
  }
  return false;
}

}  // namespace crv::ar::orderprint
