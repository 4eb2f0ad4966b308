#pragma once
// What the print buttons of the order list and form and of the quote list and form do:
// the reprint question, then the form the company settings choose for the document:
// the designer's form ("ZazaDivov", built from the work file; its file must exist), the
// customer's work order ("Vessmont", sales orders only) or the standard form.
#include <initializer_list>
#include <string>

#include "platform/runtime/types.h"

namespace crv::ui {
class Window;
}

namespace crv::ar::orderprint {

// How often a document was printed, as the reprint questions say it: "once", "twice",
// "3 times".
std::string countText(int count);

enum class Doc { Order, PickTicket, PackSlip, Quote };

// Prints in the chosen form, with DECIMALVARIABLE and ReportFilter as the caller left them.
// A designer print that printed counts the orders or the quote printed.
void printChosen(Doc doc);

// The buttons. `orderId` / `quoteId` is the highlighted or open document. `fromList`: the
// order list asks first whether to print the highlighted order or several (the limits
// window). Each ends with GLO:PRINTPREVIEW back at 1.
void printOrderButton(Long orderId, bool fromList);
void pickTicketButton(Long orderId, bool fromList);
void packSlipButton(Long orderId);
void printQuoteButton(Long quoteId);

// The right-click menu of the print buttons: preview as set, straight to the default printer
// for this one print, or nothing; either of the first two then presses the button.
void alertPrintMenu(ui::Window& w, std::initializer_list<const char*> buttons);
// True when the window's event was a right click on one of `buttons` (the menu was offered).
bool takePrintMenu(ui::Window& w, std::initializer_list<const char*> buttons);

}  // namespace crv::ar::orderprint
