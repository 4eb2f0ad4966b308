#pragma once
// Small choosers of the suite's libraries that the module's forms call.
namespace crv {

// `READABILITYBARS`: the colour of a report's readability bars. DECIMALVARIABLE holds the
// current colour going in (a whole number, the runtime's colour value; below 1 = no bars)
// and the chosen one coming out. The window "Readability Bars" shows the colour and offers
// "&Color..." (the colour dialog), "&No Bars", "&OK" and "&Cancel"; Cancel leaves
// DECIMALVARIABLE as it was.
void READABILITYBARS();

// `SELECTCHECKFORMAT`: the label stock chooser. FULLNAME holds "CL" (customer labels) or
// "OL" (contact labels) followed by the current stock going in; coming out, the stock
// chosen ("5160", "5161", "5366" or "5385"), or blank when nothing was chosen. The window
// "Select Label Format" offers the stocks the label reports print in a drop list.
void SELECTCHECKFORMAT();

// `DISPLAYFORCEMANAGERMESSAGE`: tells a user whose job access is limited to the jobs they
// manage that the report or list shows only those ("Job Access", information icon).
void DISPLAYFORCEMANAGERMESSAGE();

}  // namespace crv
