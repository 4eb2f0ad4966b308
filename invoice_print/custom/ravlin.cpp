// Ravlin's invoices print onto Ravlin's own pre-printed stationery: on "&Form" only the data
// prints, on "&Preview" (for e-mail or PDF) the stationery is drawn as well.
#include "invoice_print/custom/customformat.h"
#include "invoice_print/custom/customformats.h"
#include "invoice_print/custom/summaryrows.h"

namespace crv::ar {

namespace {

using namespace custom;
using invprint::Bold;
using invprint::Centre;
using invprint::PageAfter;
using invprint::RestartNumbering;
using invprint::Shorten;
using invprint::Right;
using invprint::White;

// Describes two Ravlin printouts as data tables and hands them to shared runners. For each, a band
// table cuts the page into areas, a control table places captions and fields inside those bands,
// and a layout ties both to the page size and the area for the lines; the format record adds name,
// font and switches, and the entry function passes it on. Positions are thousandths of an inch,
// measured from the band. F marks the drawn stationery: a new "?FORM" row needs it, or it would
// print over the pre-printed paper; data rows must go without it.
constexpr unsigned F = invprint::Form;

// The stationery both layouts share: logo, letterhead, the invoice-number box, the address
// captions, the black bar of the heading's captions, the remark and the total box. The
// letterhead stands beside the logo, not over it.
#define RAVLIN_STATIONERY                                                                        \
  {"?FORM", K::Image, "RAVLINLOGO", "~RavlinLogo.bmp", 375, 521, 0, 0, F},                      \
      {"?FORM", K::Label, "418 Kestrel Avenue", "", 2063, 844, 1656, 0, F, 8},           \
      {"?FORM", K::Label, "P.O. Box 2207", "", 2063, 990, 1656, 0, F, 8},                \
      {"?FORM", K::Label, "Marlow Falls, OR 97331", "", 2063, 1135, 1656, 0, F, 8},      \
      {"?FORM", K::Label, "Tel (541) 555-0142", "", 2063, 1281, 1656, 0, F, 8},          \
      {"?FORM", K::Label, "Fax (541) 555-0143", "", 2063, 1427, 1656, 0, F, 8},          \
      {"?FORM", K::Label, "INVOICE", "", 5615, 1063, 0, 0, F | Bold | Italic, 16},               \
      {"?FORM", K::Box, "", "", 6667, 344, 1635, 229, F},                                        \
      {"?FORM", K::Label, "INVOICE NO:", "", 6771, 396, 0, 0, F, 8},                             \
      {"?FORM", K::Label, "BILL TO:", "", 635, 2240, 0, 0, F, 8},                                \
      {"?FORM", K::Label, "SHIP TO:", "", 4750, 2240, 0, 0, F, 8},                               \
      {"?FORM", K::Bar, "", "", 250, 3156, 8000, 198, F | BlackFill},                            \
      {"?FORM", K::Label, "CUSTOMER #", "", 740, 3198, 0, 0, F | White, 7},                      \
      {"?FORM", K::Label, "SHIPPED", "", 2385, 3198, 0, 0, F | White, 7},                        \
      {"?FORM", K::Label, "TERMS", "", 3792, 3198, 0, 0, F | White, 7},                          \
      {"?FORM", K::Label, "INVOICE DATE", "", 4760, 3198, 0, 0, F | White, 7},                   \
      {"?FORM", K::Label, "SHIPPING #", "", 5938, 3198, 0, 0, F | White, 7},                     \
      {"?FORM", K::Label, "PO #", "", 7427, 3198, 0, 0, F | White, 7},                           \
      {"?FORM", K::Line, "", "", 1844, 3344, 0, 250, F}, {"?FORM", K::Line, "", "", 3344, 3344, 0, 250, F}, \
      {"?FORM", K::Line, "", "", 4604, 3344, 0, 250, F}, {"?FORM", K::Line, "", "", 5635, 3344, 0, 250, F}, \
      {"?FORM", K::Line, "", "", 6792, 3344, 0, 250, F},                                         \
      {"?FORM", K::Bar, "", "", 250, 3573, 8000, 200, F | BlackFill},                            \
      {"?FORM", K::Box, "", "", 250, 3156, 8000, 7385, F},                                       \
      {"?FORM", K::Line, "", "", 250, 9271, 8000, 0, F},                                         \
      {"?FORM", K::Label, "* 1.5% FINANCE CHARGE PER", "", 396, 8917, 0, 0, F | Bold, 8},        \
      {"?FORM", K::Label, "MONTH ON PAST DUE ACCOUNTS", "", 479, 9083, 0, 0, F | Bold, 8},       \
      {"?FORM", K::Label, "COMMENTS", "", 344, 9375, 0, 0, F | Bold, 9},                          \
      {"?FORM", K::Bar, "", "", 5865, 10229, 1135, 313, F | BlackFill},                          \
      {"?FORM", K::Label, "TOTAL:", "", 6333, 10313, 0, 0, F | Bold | White, 9}

// Up to "SHIP TO:", a longer line ending in "…".
#define RAVLIN_ADDRESS(BAND, Y1, Y2, Y3, Y4)                                                      \
  {BAND, K::Field, "ARIP:AddressLine1", "s50", 1385, Y1, 2583, 0, Shorten},                      \
      {BAND, K::Field, "ARIP:AddressLine2", "s50", 1385, Y2, 2583, 0, Shorten},                  \
      {BAND, K::Field, "ARIP:AddressLine3", "s50", 1385, Y3, 2583, 0, Shorten},                  \
      {BAND, K::Field, "ARIP:AddressLine4", "s50", 1385, Y4, 2583, 0, Shorten}

// ---- ARTRavlin ----

const BandRow tradeBands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 10698},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 3906},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 8750, 8500, 1750, PageAfter | RestartNumbering},
    {"?FOOTER", BandKind::Footer, 0, 9000, 8500, 2000},
};

// Rows in "INVOICEFTR" count from that band's top, 8750 on the page, while their captions in
// "?FORM" count from the page's top, so a caption and its figure share a line only when the sums
// agree. Freight at 850 lands on 9600 beside "FREIGHT:" at 9604, tax at 1010 on 9760 beside "TAX:"
// at 9764, and the total at 1563 on 10313, level with "TOTAL:". Moving the band shifts the figures
// but not the captions. Across, a field's left edge plus its width must stay short of the next
// rule: quantity ends at 300 + 713 = 1013 before the rule at 1063, description at 2229 + 3583 =
// 5812 before 5865.
const ControlRow tradeControls[] = {
    RAVLIN_STATIONERY,
    {"?FORM", K::Label, "QTY INVOICED", "", 292, 3615, 0, 0, F | White, 7},
    {"?FORM", K::Label, "ITEM NO.", "", 1396, 3615, 0, 0, F | White, 7},
    {"?FORM", K::Label, "DESCRIPTION", "", 3594, 3615, 0, 0, F | White, 7},
    {"?FORM", K::Label, "UNIT PRICE", "", 6156, 3615, 0, 0, F | White, 7},
    {"?FORM", K::Label, "EXTENDED PRICE", "", 7188, 3615, 0, 0, F | White, 7},
    // The quantity and item columns end above the finance-charge remark, which they would
    // strike; the lines end above it too.
    {"?FORM", K::Line, "", "", 1063, 3771, 0, 5109, F},
    {"?FORM", K::Line, "", "", 2115, 3771, 0, 5109, F},
    {"?FORM", K::Line, "", "", 5865, 3771, 0, 6760, F},
    {"?FORM", K::Line, "", "", 6990, 3771, 0, 6760, F},
    {"?FORM", K::Bar, "", "", 5865, 9271, 1135, 313, F | BlackFill},
    {"?FORM", K::Label, "SUBTOTAL:", "", 6125, 9354, 0, 0, F | Bold | White, 8},
    {"?FORM", K::Label, "FREIGHT:", "", 6271, 9604, 0, 0, F | Bold, 8},
    {"?FORM", K::Label, "TAX:", "", 6500, 9764, 0, 0, F | Bold, 8},
    // Within the stationery's invoice-number box, against its right side.
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 7490, 385, 760, 0, Right},
    {"?HEADER", K::Label, "Page", "", 7344, 688},
    {"?HEADER", K::PageNo, "", "n4", 7583, 688, 208, 208},
    // "of" and the count as one text: the count placed on its own would overprint "of".
    {"?HEADER", K::Label, "of ?PP?", "", 7844, 688},
    // The job on two lines within the printer's reach (a long job's name does not fit on
    // one), the description under it.
    {"?HEADER", K::Text, "JobTitle", "", 5615, 1600, 2600, 334, Shorten},
    {"?HEADER", K::Field, "ARIP:Description", "s200", 5615, 1938, 2600, 0, Shorten},
    RAVLIN_ADDRESS("?HEADER", 2208, 2396, 2583, 2771),
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 5521, 2208},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 5521, 2396},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 5521, 2583},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 5521, 2771},
    {"?HEADER", K::Field, "ARIP:CustomerID", "n_5", 781, 3365, 0, 0, Centre},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 3479, 3365},
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 4917, 3365},
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s15", 7000, 3365},
    // Within its column, from the frame's left rule to the item's rule.
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2", 300, 0, 713, 0},
    // The column the stationery heads "ITEM NO." shows the item, within its rules.
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s15", 1115, 0, 950, 0},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 2229, 0, 3583, 0},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.2", 5490, 0},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2", 6625, 0},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1281, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 2229, 10, 3760, 0},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2", 6625, 573},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 813, 771, 4938, 594},
    // Freight, tax, other charges and the retention withheld one under another above the
    // total's bar, each beside its caption, so that the rows add up to the total.
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2", 6625, 850},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2", 6625, 1010},
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s10", 6625, 1010, 1406, 0, Right},
    {"INVOICEFTR", K::Field, "OtherPrompt", "s6", 6375, 1180, 573, 0, Right, 8},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2b", 6625, 1170},
    {"INVOICEFTR", K::Field, "RetentionPrompt", "s15", 5900, 1340, 1048, 0, Right, 8},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6625, 1330},
    {"INVOICEFTR", K::Field, "Message1", "s27", 1010, 1406},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n19.2b", 2854, 1406},
    {"INVOICEFTR", K::Field, "Message2", "s19", 1594, 1563},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 3708, 1563},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6635, 1563},
};

// The four inner numbers are left, top, width and height of the area the invoice lines fill. It
// starts at 3896, under the black bar that ends at 3573 + 200 = 3773, and ends at 3896 + 4974 =
// 8870, just above the foot of the quantity and item rules (3771 + 5109 = 8880) and the remark at
// 8917. The "INVOICEFTR" band begins at 8750, a little inside this area, but its first row stands
// at 573, or 9323 on the page, so lines and totals do not meet. Change the height together with
// those rules and that band.
const LayoutTable tradeLayout{8500, 11000, {0, 3896, 8500, 4974}, tradeBands, tradeControls};

// ---- ARPRavlin ----

const BandRow progressBands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 10698},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 4500},
    {"INVOICEDET", BandKind::Detail, 0, 0, 8500, 0},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8500, 2458},
    {"?FOOTER", BandKind::Footer, 0, 9000, 8500, 1615},
};

// The heading is a detail band here, at the top of an area that itself starts at 0, so its
// positions can be read directly against the stationery: the invoice number at 385 falls in the
// box that runs from 344 to 573. The summary steps down about 208 a row, with each rule some 30 to
// 40 above the result it introduces, as 1740 before the gross amount at 1781; a row put in between
// means moving all that follow. Retention is written out as two fields because its caption is
// itself a field, "SubRetention", not fixed text. "TotalAmt" feeds both "Net Billing:" and the
// total box, so the two show the same amount.
const ControlRow progressControls[] = {
    RAVLIN_STATIONERY,
    {"?FORM", K::Label, "DESCRIPTION", "", 3594, 3615, 0, 0, F | White, 7},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceNo", "s15", 7490, 385, 760, 0, Right},
    {"INVOICEHDR", K::Field, "ARIP:Description", "s200", 5750, 1604, 2500, 0, Shorten},
    RAVLIN_ADDRESS("INVOICEHDR", 2208, 2396, 2583, 2771),
    {"INVOICEHDR", K::Field, "ARIP:CustomerID", "n_5", 781, 3396},
    {"INVOICEHDR", K::Field, "ARIP:Terms", "s20", 3500, 3396},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1", 4802, 3396},
    // Right of the rule that opens the "PO #" cell, as on the invoice.
    {"INVOICEHDR", K::Field, "ARIP:PurchaseOrderID", "s15", 7000, 3396},
    {"INVOICEDET", K::Field, "JobTitle", "s100", 300, 0, 7900, 0, Shorten},
    {"INVOICEDET", K::Line, "", "", 250, 208, 8000, 0},
    CRV_LEFT_CONTRACT("INVOICEDET", 271, 448, 625, 729, 1583),
    CRV_PRIOR_ROWS("INVOICEDET", 271, 448, 5177, 6135, 6729),
    {"INVOICEDET", K::Line, "", "", 250, 823, 8000, 0},
    CRV_SUMMARY_ROW("INVOICEDET", 948, "Current Contract:", "JCH:CurrentContract", 4969, 1813, 6729),
    CRV_RIGHT_VALUE("INVOICEDET", 1156, "Current % Complete:", 4969, 1813, 208, "CurrentPercentComplete", "s12", 7250),
    CRV_SUMMARY_RULE("INVOICEDET", 1323, 6729),
    CRV_SUMMARY_ROW("INVOICEDET", 1365, "Current Total Billing:", "ARIP:CurrentTotalBilling", 4969, 1813, 6729),
    CRV_SUMMARY_ROW("INVOICEDET", 1573, "Less: Prior Billings:", "ARIP:PriorBillings", 4969, 1813, 6729),
    CRV_SUMMARY_RULE("INVOICEDET", 1740, 6729),
    CRV_SUMMARY_ROW("INVOICEDET", 1781, "Gross Amount This Invoice:", "ARIP:GrossAmountThisInvoice", 4969, 1813, 6729),
    {"INVOICEDET", K::Field, "SubRetention", "s24", 4969, 1990, 1813, 208, Right},
    {"INVOICEDET", K::Field, "ARIP:Retention", "n-19.2", 6729, 1990},
    CRV_SUMMARY_RULE("INVOICEDET", 2146, 6729),
    CRV_SUMMARY_ROW("INVOICEDET", 2177, "Net Billing:", "TotalAmt", 4969, 1813, 6729),
    CRV_RETENTION_SUMMARY("RETENTIONDET", 250, 8000, 300, 7900, 729, 1583, 5177, 6729, 4052, 6740),
    {"?FOOTER", K::Text, "ARIP:Memo", "", 365, 573, 5354, 896},
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6698, 1344},
};

// The area is the whole page because this layout has no header band to keep clear of: the heading
// travels as the first detail band, 4500 high, and pushes the summary below the stationery's bars.
// Giving the area a lower top, as the trade layout has, would move the heading off its printed
// boxes. The footer is placed by its own offset, where the total's 9000 + 1344 = 10344 falls in
// the black bar's row, 10229 to 10542.
const LayoutTable progressLayout{8500, 11000, {0, 0, 8500, 11000}, progressBands, progressControls};

// The switches go with fields that tradeControls places: "JobTitle", the sales tax and tax code
// that share one spot, "Message1" and "Message2" beside the discount, and "OtherPrompt". Pellam's
// trade layout has none of these fields and sets none of these switches, so check both sides when
// adding or dropping a row. Members not named here keep their defaults, and C++ wants the named
// ones in the order the struct declares them.
const CustomTrade kTrade{.name = "ARTRavlin",
                         .layout = tradeLayout,
                         .font = {"Arial", 10},
                         .jobTitle = true,
                         .taxExemptSwitch = true,
                         .discountTexts = true,
                         .otherPrompt = true};

// No switches are set, although the layout shows "JobTitle": here that field does not depend on
// one being named, unlike the trade record above. Pellam's progress record sets jobSalesTaxText
// for a tax sentence that this layout does not place. The font matches the trade invoice's, Arial
// 10.
const CustomProgress kProgress{.name = "ARPRavlin", .layout = progressLayout, .font = {"Arial", 10}};

}  // namespace

// Stands outside the unnamed namespace because the procedure table and the "Ravlin" registration
// refer to it from another source file. The registration takes it as a template argument of type
// void (*)(), so it must keep external linkage, no parameters and no result.
void ARTRavlin() { RunCustomTrade(kTrade); }
// The second half of the "Ravlin" pair. Both entry functions have the same type, so customPair
// would compile with them swapped and print each kind of invoice in the other's layout; trade
// comes first, progress second.
void ARPRavlin() { RunCustomProgress(kProgress); }

}  // namespace crv::ar
