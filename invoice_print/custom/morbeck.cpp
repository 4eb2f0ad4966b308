// Morbeck's invoices: the invoice number large under "INVOICE", the job's project manager in
// the heading box, and on billings the work completed by the end of the billing's month.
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
using invprint::Right;
using invprint::White;

// A right-aligned 8 point bold caption of the heading box, ending at X + W.
#define MORBECK_CAPTION(TEXT, X, Y, W) {"?FORM", K::Label, TEXT, "", X, Y, W, 0, Bold | Right, 8}

// The form of both layouts (from its origin). Its totals box has a row for every part of the
// total (freight, other charges and the retainage withheld as well as the tax), so that the
// rows add up to the total.
#define MORBECK_FORM                                                                                      \
  {"?FORM", K::Image, "MORBECKLOGO", "~Morbeck.bmp", 250, 10, 0, 0},                                      \
      {"?FORM", K::Label, "2150 Quarry Road, Alder Springs, WI 53901", "", 250, 667, 2687, 0, Arial | Bold | Centre, 7}, \
      {"?FORM", K::Label, "Phone (608) 555-0119   Fax (608) 555-0120", "", 250, 812, 2687, 0, Arial | Bold | Centre, 7}, \
      {"?FORM", K::Label, "INVOICE", "", 5500, 10, 0, 0, Bold, 24},                                       \
      MORBECK_CAPTION("INVOICE NUMBER:", 4448, 917, 1073), MORBECK_CAPTION("INVOICE DATE:", 4448, 1271, 1073),            \
      MORBECK_CAPTION("PAGE:", 4448, 1604, 1073),                                                                 \
      {"?FORM", K::Label, "SOLD", "", 125, 1979, 0, 0, Bold, 8}, {"?FORM", K::Label, "TO:", "", 125, 2125, 0, 0, Bold, 8}, \
      {"?FORM", K::Label, "SHIP", "", 4010, 1979, 0, 0, Bold, 8},                                         \
      {"?FORM", K::Label, "TO:", "", 4010, 2125, 0, 0, Bold, 8},                                          \
      {"?FORM", K::Box, "", "", 135, 2948, 7750, 1052},                                                   \
      MORBECK_CAPTION("CUST I.D.:", 4333, 3063, 1500), MORBECK_CAPTION("SHIP VIA:", 500, 3250, 950),                      \
      MORBECK_CAPTION("P.O. NUMBER:", 4333, 3250, 1500), MORBECK_CAPTION("SHIP DATE:", 500, 3438, 950),                   \
      MORBECK_CAPTION("P.O. DATE:", 4333, 3438, 1500), MORBECK_CAPTION("DUE DATE:", 500, 3625, 950),                      \
      MORBECK_CAPTION("OUR ORDER NO.:", 4333, 3625, 1500), MORBECK_CAPTION("TERMS:", 500, 3813, 950),                     \
      MORBECK_CAPTION("PROJECT MANAGER:", 4333, 3813, 1500),                                                      \
      {"?FORM", K::Box, "", "", 135, 4125, 7750, 4875}, {"?FORM", K::Line, "", "", 135, 4427, 7750, 0},   \
      {"?FORM", K::Line, "", "", 844, 4125, 0, 302}, {"?FORM", K::Line, "", "", 4365, 4125, 0, 302},      \
      {"?FORM", K::Line, "", "", 4990, 4125, 0, 302}, {"?FORM", K::Line, "", "", 6240, 4125, 0, 302},     \
      {"?FORM", K::Line, "", "", 7625, 4125, 0, 302},                                                     \
      {"?FORM", K::Label, "ITEM I.D.", "", 260, 4229, 0, 0, Bold, 8},                                     \
      {"?FORM", K::Label, "DESCRIPTION", "", 2188, 4229, 0, 0, Bold, 8},                                  \
      {"?FORM", K::Label, "UNIT", "", 4552, 4229, 0, 0, Bold, 8},                                         \
      {"?FORM", K::Label, "PRICE", "", 5438, 4229, 0, 0, Bold, 8},                                        \
      {"?FORM", K::Label, "NET", "", 6844, 4229, 0, 0, Bold, 8},                                          \
      {"?FORM", K::Label, "TX", "", 7677, 4229, 0, 0, Bold, 8},                                           \
      {"?FORM", K::Box, "", "", 5531, 9000, 2354, 1250}, {"?FORM", K::Line, "", "", 6521, 9000, 0, 1250},  \
      MORBECK_CAPTION("SUBTOTAL:", 5708, 9156, 780), MORBECK_CAPTION("TAX:", 5708, 9313, 780),                            \
      MORBECK_CAPTION("FREIGHT:", 5708, 9469, 780), MORBECK_CAPTION("OTHER:", 5708, 9625, 780),                           \
      MORBECK_CAPTION("RETAINAGE:", 5708, 9781, 780), MORBECK_CAPTION("PAYMENTS:", 5708, 9938, 780),                      \
      MORBECK_CAPTION("TOTAL:", 5708, 10094, 780)

// ---- ARTMorbeck ----

const BandRow tradeBands[] = {
    {"?FORM", BandKind::Form, 250, 500, 8000, 10500},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 5250},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 9500, 8500, 1250, PageAfter | RestartNumbering},
    {"?FOOTER", BandKind::Footer, 0, 9000, 8500, 2000},
};

// The form starts at 500 and INVOICEFTR at 9500, so a footer figure's Y is its caption's Y less
// 9000: "TAX:" at 9313 puts SalesTax at 313 and "TOTAL:" at 10094 puts TotalAmt at 1094. The tax
// code shares the tax's spot, as it prints in its place. The item column is tight: 405 + 680 =
// 1085 against the rule at 844 + 250 = 1094, so neither the width nor the start has room to grow.
// The memo ends at 656 + 1542 = 2198, just left of the discount sentence at 2250, so widening it
// would print one over the other.
const ControlRow tradeControls[] = {
    MORBECK_FORM,
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 4698, 875, 2073, 323, Right | NavyText, 18},
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 6063, 1417},
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 6063, 1760},
    // Beside the form's "PAGE:" (no second "Page"), starting where the number and date start:
    // the page and the count as one text, filled in as the page is laid out and the invoice ends.
    {"?HEADER", K::Label, "?CP? of ?PP?", "", 6063, 2094},
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 1021, 2427, 3159, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 1021, 2594, 3159, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 1021, 2760, 3159, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 1021, 2927, 3159, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 5000, 2427, 3594},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 5000, 2594, 3594},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 5000, 2760, 3594},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 5000, 2927, 3594},
    {"?HEADER", K::Field, "ARIP:CustomerID", "n_5", 6188, 3552},
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s15", 6188, 3740},
    {"?HEADER", K::Field, "ARIP:DueDate", "d1b", 1740, 4115},
    {"?HEADER", K::Field, "ARIP:WorkOrder", "s8", 6188, 4115},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 1740, 4302},
    {"?HEADER", K::Field, "PRE:FullName", "s40", 6188, 4302, 2250, 0},
    // The item under "ITEM I.D." (7 point: the narrow column holds a long one), its
    // description under "DESCRIPTION", left of the unit's rule.
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s15", 405, 25, 680, 0, 0, 7},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 1150, 10, 3400, 0},
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2", 3740, 10},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.2", 5042, 10},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2", 6385, 0},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1281, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 1150, 10, 3400, 0},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2b", 6385, 156},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 656, 156, 1542, 542},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2b", 6385, 313},
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s10", 6385, 313, 1406, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2b", 6385, 469},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2b", 6385, 625},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6385, 781},
    {"INVOICEFTR", K::Field, "Message1", "s27", 2250, 156},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n19.2b", 4094, 177},
    {"INVOICEFTR", K::Field, "Message2", "s19", 2833, 344},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 4948, 344},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6396, 1094},
};

// Lines start at 5000, a little under the rule below the column captions (4427 + 500 = 4927), and
// end at 5000 + 4500 = 9500, where the form's box closes (4125 + 4875 + 500) and INVOICEFTR
// begins. The ?HEADER band is declared 250 deeper than the start of this area, but its lowest row
// stands at 4302; a row added to it below 5000 would print into the first lines.
const LayoutTable tradeLayout{8500, 11000, {0, 5000, 8500, 4500}, tradeBands, tradeControls};

// ---- ARPMorbeck ----

const BandRow progressBands[] = {
    {"?FORM", BandKind::Form, 250, 500, 8000, 10500},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 5250},
    // A billing ends its page, and the next billing's page is its own first.
    {"INVOICEDET", BandKind::Detail, 0, 0, 8219, 2458, PageAfter | RestartNumbering},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8219, 2458, PageAfter | RestartNumbering},
    {"?FOOTER", BandKind::Footer, 0, 9750, 8500, 1000},
};

// The contract rows subtract down to the amount due, and PrintInvoice works out their figures so
// that they agree. Take prior billings of 50,000 with 5,000 retained, and now 20,000 with 2,000
// retained: TotalRetention is 7,000 and TotalPriorBillings, net of its retention, is 45,000. From
// a CurrentTotalBilling of 70,000 that leaves 18,000, which is also TotalAmt, 20,000 - 2,000.
// Netting the prior billings keeps the old 5,000 from being deducted twice. The order number comes
// from the job's JCH:UD1 here, not from the invoice. The footer total lands at 9750 + 844 = 10594,
// the same height as on the invoice.
const ControlRow progressControls[] = {
    MORBECK_FORM,
    {"INVOICEHDR", K::Field, "ARIP:InvoiceNo", "s15", 5510, 875, 1260, 323, Right | NavyText, 18},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceNo", "s15", 6063, 1406},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1b", 6063, 1760},
    // Beside the form's "PAGE:", as on the invoice: the billing's page of its pages.
    {"INVOICEHDR", K::Label, "?CP? of ?PP?", "", 6063, 2094},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 1021, 2427, 3159, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 1021, 2583, 3159, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 1021, 2740, 3159, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 1021, 2896, 3159, 0, invprint::Shorten},
    CRV_LABEL_VALUE("INVOICEHDR", 2427, "Job", 4719, "ARIP:JobID", "s10", 4979),
    {"INVOICEHDR", K::Field, "JCH:JobName", "s50", 4719, 2583, 3583, 0, invprint::Shorten},
    // Clear of the form's captions, which end at 6083 on the page, as on the invoice.
    {"INVOICEHDR", K::Field, "ARIP:CustomerID", "n_5", 6188, 3552},
    {"INVOICEHDR", K::Field, "JCH:UD1", "s20", 6188, 3740},
    {"INVOICEHDR", K::Field, "ARIP:DueDate", "d1b", 1740, 4115},
    {"INVOICEHDR", K::Field, "ARIP:Terms", "s20", 1740, 4302},
    {"INVOICEHDR", K::Field, "PRE:FullName", "s30", 6188, 4302, 2100, 0, invprint::Shorten},
    CRV_CONTRACT_ROWS("INVOICEDET", 1000, 5563, 5104, 0, "CutoffDate", "d1b", "ARIP:CurrentTotalBilling"),
    CRV_CONTRACT_VALUE("INVOICEDET", 1746, "Less: Retainage:", 1000, "TotalRetention", 5104, 0),
    CRV_CONTRACT_VALUE("INVOICEDET", 1985, "Less: Prior Billings:", 1000, "TotalPriorBillings", 5104, 0),
    CRV_CONTRACT_RULE("INVOICEDET", 2194, 5104, 0),
    CRV_CONTRACT_VALUE("INVOICEDET", 2298, "Amount Due This Request:", 1000, "TotalAmt", 5104, 0),
    CRV_CONTRACT_ROWS("RETENTIONDET", 1000, 5563, 5104, 0, "CutoffDate", "d1", "ARIP:PriorBillings"),
    CRV_CONTRACT_VALUE("RETENTIONDET", 1746, "Retainage Withheld:", 1000, "TotalRetention", 5104, 0),
    CRV_CONTRACT_RULE("RETENTIONDET", 2194, 5104, 0),
    CRV_CONTRACT_VALUE("RETENTIONDET", 2298, "Retainage Now Due:", 1000, "TotalAmt", 5104, 0),
    // The memo stops left of the totals box.
    {"?FOOTER", K::Text, "ARIP:Memo", "", 500, 0, 5200, 521},
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6365, 844},
};

// The heading is a detail band, so the area for details covers the page from its top. A billing
// prints the heading and then one of the two summaries, 5250 + 2458 = 7708 in all, which stays
// inside the form's box (down to 9500) and clear of the footer at 9750. Since just one summary
// prints, the PageAfter flag on both still gives one page end a billing.
const LayoutTable progressLayout{8500, 11000, {0, 0, 8500, 11000}, progressBands, progressControls};

// With currency None, FirstEvent() returns before it touches a picture, so the total keeps the
// "n$-19.2" of its row whatever the company's currency switch says. Without discountTexts,
// PrintInvoice would blank Message1 and Message2 but leave the discount amount and date fields
// beside them alone. The costCodeReference switch would change nothing on paper, since it fills
// LineItem and this layout prints ARDP:ItemID. The project manager is the last one found for the
// job: if employee 12 is read first and employee 30 after, the invoice names 30.
const CustomTrade kTrade{.name = "ARTMorbeck",
                         .layout = tradeLayout,
                         .font = {"Arial", 10},
                         .currency = CurrencyAmounts::None,
                         .taxExemptSwitch = true,
                         .discountTexts = true,
                         .projectManager = true};

// Every reaches further than the total: when the company's currency switch is set, controls named
// TotalAmt with a "$" in their picture take the wider 18.2 currency picture, and the other
// controls with a "$" take the 15.2 one. The project manager is the first one found for the job,
// so where several have the role a billing can name someone else than the job's trade invoice
// does; with employees 12 and 30 read in that order it names 12.
const CustomProgress kProgress{.name = "ARPMorbeck",
                               .layout = progressLayout,
                               .font = {"Arial", 10},
                               .currency = CurrencyAmounts::Every,
                               .projectManager = true};

}  // namespace

// For each invoice the run reads the customer and job before it prints any line, then the lines,
// then INVOICEFTR. Page numbering comes last, because the count in "?CP? of ?PP?" is not known
// until the invoice's final page exists.
void ARTMorbeck() { RunCustomTrade(kTrade); }
// The job is read first here, since the contract figures, the percentages and the job title all
// come from it. A billing of type 3 prints RETENTIONDET with its own Amount as the total; other
// types print INVOICEDET with the gross less retention.
void ARPMorbeck() { RunCustomProgress(kProgress); }

}  // namespace crv::ar
