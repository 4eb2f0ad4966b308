#pragma once
// The invoice formats made for particular customers: each customer's trade and progress
// layout on the shared invoice run (invoice_print/invoiceformat.h). The layouts are tables
// as every stock format's are; what the customers' designs need beyond the stock ones (black
// caption bars, italic and underlined captions, their own fonts, their logos) are the style
// flags below. The steps a customer's layout takes beyond the shared run are switches.
//
//   const CustomTrade kTrade{"ARTTelk", telkTradeLayout, {"Times New Roman", 10}};
//   void ARTTelk() { RunCustomTrade(kTrade); }
#include <span>

#include "invoice_print/formlayout.h"
#include "platform/report/pagefile.h"

namespace crv::ar::custom {

using invprint::BandKind;
using invprint::BandRow;
using invprint::ControlRow;
using invprint::K;
using invprint::LayoutTable;

// Styles beyond the stock layouts', on the same rows (above the stock flags' bits).
inline constexpr unsigned Italic = 1u << 16;
inline constexpr unsigned Underline = 1u << 17;
inline constexpr unsigned Tempus = 1u << 18;     // "Tempus Sans ITC"
inline constexpr unsigned Arial = 1u << 19;      // Arial in a layout whose report font is another
inline constexpr unsigned BlackFill = 1u << 20;  // a bar filled black (white captions go on it)
inline constexpr unsigned LightFill = 1u << 21;  // a bar filled light grey (red, green and blue 230)
inline constexpr unsigned NavyText = 1u << 22;

// The amounts that take the company's currency picture when its switch is set.
enum class CurrencyAmounts {
  None,
  AmountDue,  // the amount-due fields shown with "$" (TotalAmt of the trade totals band; the
              // retained amount and the footer's amount due of a progress billing)
  Every,      // every amount of the progress bands as well
};

struct CustomTrade {
  const char* name;  // "ARTRavlin"
  const LayoutTable& layout;
  report::Font font;  // the report font
  CurrencyAmounts currency = CurrencyAmounts::AmountDue;
  bool jobTitle = false;         // "Job " number ": " name, whole (its control marks a cut)
  bool taxExemptSwitch = false;  // "EXEMPT" shows the tax code in place of the tax
  bool discountTexts = false;    // the discount sentences, blank without a discount
  bool otherPrompt = false;      // "Other:" beside other charges
  bool jobPurchaseOrder = false; // the job's first user field as the purchase order, the
                                 // tax sentence by its fifth, company lines 1 and 2 joined
  bool retentionRows = false;       // rows after the lines for the tax, charges and retainage
  bool summaryBlock = false;        // the band SUMMARY: the parts of the total over a lone total
  bool projectManager = false;      // the job's last "Project Manager"
  bool costCodeReference = false;   // a line billing a job cost code shows the code's reference
};

struct CustomProgress {
  const char* name;  // "ARPRavlin"
  const LayoutTable& layout;
  report::Font font;  // the font of the detail bands and footer (the heading is Arial 10)
  CurrencyAmounts currency = CurrencyAmounts::AmountDue;
  bool jobSalesTaxText = false;  // the tax sentence by the job's fifth user field, company
                                 // lines 1 and 2 joined
  bool projectManager = false;   // the job's first "Project Manager"
};

void RunCustomTrade(const CustomTrade& format);
void RunCustomProgress(const CustomProgress& format);

// The customers' logos, drawn by us, built into the program under the file names the
// layouts give ("~RavlinLogo.bmp").
void registerCustomLogos();

}  // namespace crv::ar::custom
