// Grindell's invoices: the company's name and lines head the page, the logo stands faintly
// behind the lines, the work order goes under "SALESMAN".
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

// The letterhead and invoice number of the heading band, and the bill-to lines (ending before
// the form's "SHIP TO", a longer line in "…").
#define GRINDELL_HEADING(BAND)                                                                        \
  {BAND, K::Field, "CoName", "s50", 865, 333, 0, 0, Bold | Centre, 14},                               \
      {BAND, K::Field, "CoLine1", "s50", 1698, 542, 0, 0, Centre, 9},                                 \
      {BAND, K::Field, "CoLine2", "s50", 1698, 688, 0, 0, Centre, 9},                                 \
      {BAND, K::Field, "CoPhone", "s21", 1146, 833, 0, 0, 0, 9}, {BAND, K::Field, "CoFax", "s21", 3073, 833, 0, 0, 0, 9}, \
      {BAND, K::Field, "ARIP:InvoiceNo", "s15", 6313, 490, 0, 0, Bold},                               \
      {BAND, K::Field, "ARIP:InvoiceDate", "d1", 6313, 750},                                          \
      {BAND, K::Field, "ARIP:AddressLine1", "s50", 948, 1448, 3878, 0, Shorten},                     \
      {BAND, K::Field, "ARIP:AddressLine2", "s50", 948, 1615, 3878, 0, Shorten},                     \
      {BAND, K::Field, "ARIP:AddressLine3", "s50", 948, 1781, 3878, 0, Shorten},                     \
      {BAND, K::Field, "ARIP:AddressLine4", "s50", 948, 1948, 3878, 0, Shorten},                     \
      {BAND, K::Field, "ARIP:PurchaseOrderID", "s15", 3771, 2406, 1396, 0, Centre},                  \
      {BAND, K::Field, "ARIP:Terms", "s20", 5771, 2406}

// The form of both layouts (from its origin, a quarter inch in). Its totals box has a row for
// every part of the total (other charges and the retention withheld as well as freight and
// tax), so that the rows add up to the total.
#define GRINDELL_FORM                                                                                \
  {"?FORM", K::Image, "GRINDELLLOGO", "~grindell.bmp", 1708, 4250, 2927, 2990},                       \
      {"?FORM", K::Bar, "", "", 135, 1885, 7750, 177, LightFill},                                     \
      {"?FORM", K::Bar, "", "", 135, 2490, 7750, 188, LightFill},                                     \
      {"?FORM", K::Bar, "", "", 5313, 9740, 1115, 385, LightFill},                                    \
      {"?FORM", K::Label, "INVOICE NO.", "", 5104, 250, 0, 0, Bold, 8},                              \
      {"?FORM", K::Label, "INVOICE DATE", "", 5104, 510, 0, 0, 0, 8},                                 \
      {"?FORM", K::Label, "SOLD", "", 167, 1260, 0, 0, 0, 8}, {"?FORM", K::Label, "TO", "", 229, 1406, 0, 0, 0, 8}, \
      {"?FORM", K::Label, "SHIP", "", 4656, 1260, 0, 0, 0, 8}, {"?FORM", K::Label, "TO", "", 4688, 1406, 0, 0, 0, 8}, \
      {"?FORM", K::Label, "SALESMAN", "", 323, 1917, 0, 0, 0, 8},                                     \
      {"?FORM", K::Label, "SHIP VIA", "", 2031, 1917, 0, 0, 0, 8},                                    \
      {"?FORM", K::Label, "CUSTOMER P.O. NUMBER", "", 3688, 1917, 0, 0, 0, 8},                        \
      {"?FORM", K::Label, "TERMS", "", 6438, 1917, 0, 0, 0, 8},                                       \
      {"?FORM", K::Label, "QUANTITY", "", 333, 2531, 0, 0, 0, 8},                                     \
      {"?FORM", K::Label, "DESCRIPTION", "", 2688, 2531, 0, 0, 0, 8},                                 \
      {"?FORM", K::Label, "UNIT PRICE", "", 5594, 2531, 0, 0, 0, 8},                                  \
      {"?FORM", K::Label, "AMOUNT", "", 6969, 2531, 0, 0, 0, 8},                                      \
      {"?FORM", K::Label, "SUBTOTAL", "", 5531, 8785, 0, 0, 0, 8},                                    \
      {"?FORM", K::Label, "FREIGHT", "", 5531, 8985, 0, 0, 0, 8},                                     \
      {"?FORM", K::Label, "TAX", "", 5531, 9185, 0, 0, 0, 8},                                         \
      {"?FORM", K::Label, "OTHER", "", 5531, 9385, 0, 0, 0, 8},                                       \
      {"?FORM", K::Label, "LESS RETENTION", "", 5531, 9590, 0, 0, 0, 7},                              \
      {"?FORM", K::Label, "TOTAL", "", 5542, 9860, 646, 0, Bold | Centre, 10},                       \
      {"?FORM", K::Line, "", "", 135, 1875, 7740, 0}, {"?FORM", K::Line, "", "", 135, 2063, 7740, 0},  \
      {"?FORM", K::Line, "", "", 135, 2354, 7740, 0}, {"?FORM", K::Line, "", "", 135, 2490, 7740, 0},  \
      {"?FORM", K::Line, "", "", 135, 2677, 7740, 0}, {"?FORM", K::Line, "", "", 135, 8740, 7740, 0},  \
      {"?FORM", K::Line, "", "", 1135, 1875, 0, 479}, {"?FORM", K::Line, "", "", 3365, 1875, 0, 479},  \
      {"?FORM", K::Line, "", "", 5313, 1875, 0, 479}, {"?FORM", K::Line, "", "", 1135, 2490, 0, 6250}, \
      {"?FORM", K::Line, "", "", 6417, 2490, 0, 6250}, {"?FORM", K::Line, "", "", 5313, 2490, 0, 7635}, \
      {"?FORM", K::Line, "", "", 5313, 8940, 2552, 0}, {"?FORM", K::Line, "", "", 5313, 9140, 2552, 0}, \
      {"?FORM", K::Line, "", "", 5313, 9340, 2552, 0}, {"?FORM", K::Line, "", "", 5313, 9540, 2552, 0}, \
      {"?FORM", K::Line, "", "", 5313, 9740, 2552, 0}, {"?FORM", K::Line, "", "", 5313, 10125, 2552, 0}, \
      {"?FORM", K::Line, "", "", 6417, 8740, 0, 1385},                                                \
      {"?FORM", K::Label, "*  ALL PAST DUE INVOICES ARE SUBJECT TO AN INTEREST", "", 1802, 9583, 0, 0, 0, 8}, \
      {"?FORM", K::Label, "CHARGE OF 1\u00bd% PER MONTH.", "", 1896, 9729, 0, 0, 0, 8},               \
      {"?FORM", K::Label, "INVOICE #", "", 3417, 10031, 0, 0, Bold, 8},                               \
      {"?FORM", K::Field, "ARIP:InvoiceNo", "s15", 4031, 10031, 0, 0, Bold, 8}

// ---- ARTGrindell ----

const BandRow tradeBands[] = {
    {"?FORM", BandKind::Form, 250, 250, 8000, 10500},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 3000},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 9000, 8500, 1300, PageAfter | RestartNumbering},
    {"?FOOTER", BandKind::Footer, 0, 9000, 8500, 2000},
};

// Positions count from each row's own band: the form starts at 250 and INVOICEFTR at 9000, so a
// footer figure's Y is about its caption's Y less 8750. "SUBTOTAL" at 8785 thus puts PreTaxAmount
// at 35. The tax and the tax code share one spot because an invoice shows one in place of the
// other. A description 3990 wide from 1500 ends at 5490, short of the form's rule at 5313 + 250 =
// 5563. The memo ends at 9000 + 94 + 708 = 9802, above the past due note at 9833.
// CustomRun::style() pairs flags with controls by their place in this table.
const ControlRow tradeControls[] = {
    GRINDELL_FORM,
    GRINDELL_HEADING("?HEADER"),
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 5427, 1448},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 5427, 1615},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 5427, 1781},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 5427, 1948},
    {"?HEADER", K::Field, "ARIP:WorkOrder", "s15", 542, 2406},
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2", -94, 0},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 1500, 0, 3990, 0},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.2", 5208, 0},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2", 6646, 0},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1281, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 1500, 10, 3990, 0},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2", 6646, 35},
    // The memo stops left of the totals box.
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 646, 94, 4800, 708},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2", 6646, 235},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2", 6646, 435},
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s10", 6646, 435, 1240, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2b", 6646, 635},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6646, 835},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6646, 1100},
};

// The area for the lines starts at 3000, where the ?HEADER band ends, and is 6000 high, so it
// stops at 9000, where INVOICEFTR and ?FOOTER begin. The form's column rules end at about the same
// height (2490 + 6250 + 250 = 8990). A change to the header's height or to the totals' position
// has to be made here, in tradeBands and in the form together, or lines run over the totals.
const LayoutTable tradeLayout{8500, 11000, {0, 3000, 8500, 6000}, tradeBands, tradeControls};

// ---- ARPGrindell ----

const BandRow progressBands[] = {
    {"?FORM", BandKind::Form, 250, 250, 8000, 10500},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 3500},
    {"INVOICEDET", BandKind::Detail, 10, 0, 8115, 0},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8219, 2458},
    {"?FOOTER", BandKind::Footer, 0, 9000, 8500, 1500},
};

// The form and heading macros are shared with the invoice, so moving a caption or a field in them
// moves it on both. INVOICEDET starts 10 in, so the job title begins at 1430 on the page and ends
// at 5530, inside the description column. PrintInvoice prints either INVOICEDET or RETENTIONDET,
// never both for one billing. In the footer only the box's "TOTAL" gets a figure, at 9000 + 1100 =
// 10100 as on the invoice: a gross amount of 10,000 with 1,000 retained shows 9,000, while a
// retention billing shows its own Amount.
const ControlRow progressControls[] = {
    GRINDELL_FORM,
    GRINDELL_HEADING("INVOICEHDR"),
    {"INVOICEHDR", K::Field, "ARIP:WorkOrder", "s8", 615, 2406},
    // The billing in the form's columns, clear of their rules (1385, 5563 and 6667 on the page):
    // the job, the contract, the captions and the prior percentages in the description
    // column, the prior billings under "UNIT PRICE", the summary's figures under "AMOUNT".
    {"INVOICEDET", K::Field, "JobTitle", "s100", 1420, 0, 4100, 0, Shorten, 8},
    CRV_PROGRESS_SUMMARY("INVOICEDET", 375, 7740, 1420, 2240, 3940, 4840, 5440, 3790, 1700, 6830, 7290),
    CRV_RETENTION_SUMMARY("RETENTIONDET", 375, 7740, 1430, 4100, 1430, 2250, 3950, 5450, 2700, 6840),
    {"?FOOTER", K::Text, "ARIP:Memo", "", 583, 292, 4896, 740},
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6698, 1100},
};

// Detail bands have the whole page here, because the heading is itself a detail band, printed for
// each billing, and not a page header as on the invoice. Nothing in this area stops them short of
// the footer at 9000, so their heights must: the heading and a retention billing take 3500 + 2458
// = 5958.
const LayoutTable progressLayout{8500, 11000, {0, 0, 8500, 11000}, progressBands, progressControls};

// The totals box already has a row for the tax, freight, other charges and retention, so
// retentionRows stays off: with it the same amounts would print a second time as lines. The tax
// exempt switch is needed because TradeRun hides the tax code control without it. The run keeps a
// reference to this object and does not copy it, so it has to outlive the run, as a namespace
// constant does.
const CustomTrade kTrade{
    .name = "ARTGrindell", .layout = tradeLayout, .font = {"Arial", 9}, .taxExemptSwitch = true};

const CustomProgress kProgress{.name = "ARPGrindell", .layout = progressLayout, .font = {"Arial", 10}};

}  // namespace

// Every call builds a new run from kTrade: the constructor registers the logos, makes the controls
// and styles them before Run() starts, and kTrade itself is only read.
void ARTGrindell() { RunCustomTrade(kTrade); }
// Unlike the trade procedure, this one goes through a step that sets GLOBALREQUEST to 0 before the
// run is built, so a caller can't count on its value afterwards.
void ARPGrindell() { RunCustomProgress(kProgress); }

}  // namespace crv::ar
