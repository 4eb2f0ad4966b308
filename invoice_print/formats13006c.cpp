// The default invoice formats, code "13006C": plain paper, the whole form drawn.
#include "invoice_print/formatexports.h"
#include "invoice_print/formatkinds.h"
#include "invoice_print/formats.h"

namespace crv::ar {

namespace {

using namespace invprint;

// The drawn form both formats share: title, captions, the information, line and totals boxes.
// The totals box has a row for every part of an invoice's total (freight, other charges and
// the retention withheld as well as the tax), so that its rows add up to the total.
#define CRV_13006C_FORM(...)                                                                    \
  {"?FORM", K::Label, "INVOICE", "", 5000, 400, 0, 0, Bold, 28},                                     \
      {"?FORM", K::Label, "INVOICE NUMBER:", "", 5000, 1250, 0, 0, Bold, 8},                        \
      {"?FORM", K::Label, "INVOICE DATE:", "", 5000, 1450, 0, 0, Bold, 8},                          \
      {"?FORM", K::Label, "DESCRIPTION:", "", 5000, 1850, 0, 0, Bold, 8},                           \
      {"?FORM", K::Label, "SOLD", "", 500, 2427, 0, 0, Bold, 8},                                    \
      {"?FORM", K::Label, "TO:", "", 500, 2567, 0, 0, Bold, 8},                                     \
      {"?FORM", K::Box, "", "", 450, 3448, 7600, 1052},                                              \
      {"?FORM", K::Label, "SHIP VIA:", "", 550, 3530, 0, 0, Bold, 8},                               \
      {"?FORM", K::Label, "SHIP DATE:", "", 550, 3760, 0, 0, Bold, 8},                              \
      {"?FORM", K::Label, "DUE DATE:", "", 550, 3990, 0, 0, Bold, 8},                               \
      {"?FORM", K::Label, "TERMS:", "", 550, 4220, 0, 0, Bold, 8},                                  \
      {"?FORM", K::Label, "CUST I.D.:", "", 4300, 3500, 0, 0, Bold, 8},                             \
      {"?FORM", K::Label, "P.O. NUMBER:", "", 4300, 3690, 0, 0, Bold, 8},                           \
      {"?FORM", K::Label, "P.O. DATE:", "", 4300, 3880, 0, 0, Bold, 8},                             \
      {"?FORM", K::Label, "OUR ORDER NO.:", "", 4300, 4070, 0, 0, Bold, 8},                         \
      {"?FORM", K::Label, "PROJECT MANAGER:", "", 4300, 4260, 0, 0, Bold, 8},                       \
      {"?FORM", K::Box, "", "", 450, 4625, 7600, 4625},                                              \
      {"?FORM", K::Label, "ITEM I.D.", "", 550, 4700, 0, 0, Bold, 8},                               \
      {"?FORM", K::Label, "DESCRIPTION", "", 2300, 4700, 0, 0, Bold, 8},                            \
      {"?FORM", K::Label, "UNIT", "", 4750, 4700, 0, 0, Bold, 8},                                   \
      {"?FORM", K::Label, "PRICE", "", 5750, 4700, 0, 0, Bold, 8},                                  \
      {"?FORM", K::Label, "NET", "", 7000, 4700, 0, 0, Bold, 8},                                    \
      {"?FORM", K::Label, "TX", "", 7780, 4700, 0, 0, Bold, 8},                                     \
      {"?FORM", K::Line, "", "", 450, 4900, 7600, 0},                                                \
      {"?FORM", K::Line, "", "", 4500, 4625, 0, 4625},                                               \
      {"?FORM", K::Line, "", "", 5300, 4625, 0, 4625},                                               \
      {"?FORM", K::Line, "", "", 6500, 4625, 0, 4625},                                               \
      {"?FORM", K::Line, "", "", 7650, 4625, 0, 4625},                                               \
      {"?FORM", K::Box, "", "", 5300, 9250, 2750, 1115},                                             \
      {"?FORM", K::Label, "SUBTOTAL:", "", 5400, 9300, 0, 0, Bold, 8},                              \
      {"?FORM", K::Label, "TAX:", "", 5400, 9470, 0, 0, Bold, 8},                                   \
      {"?FORM", K::Label, "FREIGHT:", "", 5400, 9640, 0, 0, Bold, 8},                               \
      {"?FORM", K::Label, "OTHER:", "", 5400, 9810, 0, 0, Bold, 8},                                 \
      {"?FORM", K::Label, "LESS RETENTION:", "", 5400, 9980, 0, 0, Bold, 8},                        \
      {"?FORM", K::Label, "TOTAL:", "", 5400, 10160, 0, 0, Bold, 8},                                \
      {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 450, 9260, 4700, 0, 0, 6}, __VA_ARGS__

// The company block and the invoice heading, from the top of the page.
#define CRV_13006C_HEADING(BAND)                                                              \
  {BAND, K::Image, "IMAGE1", "", 490, 885, 650, 850},                                         \
      {BAND, K::Field, "CoName", "s50", 1250, 917, 0, 0, Bold | Times, 12},                   \
      {BAND, K::Field, "CoLine1", "s50", 1250, 1120},                                          \
      {BAND, K::Field, "CoLine2", "s50", 1250, 1280},                                          \
      {BAND, K::Field, "CoLine3", "s50", 1250, 1440},                                          \
      {BAND, K::Field, "CoLine4", "s50", 1250, 1600},                                          \
      {BAND, K::Field, "CoLine5", "s50", 1250, 1760},                                          \
      {BAND, K::Field, "CoLine6", "s50", 1250, 1920},                                          \
      {BAND, K::Field, "CoLine7", "s50", 1250, 2080},                                          \
      {BAND, K::Field, "ARIP:InvoiceNo", "s15", 6800, 430, 0, 0, Bold, 16},                   \
      {BAND, K::Field, "ARIP:InvoiceNo", "s15", 6400, 1250},                                   \
      {BAND, K::Field, "ARIP:InvoiceDate", "d1", 6400, 1450},                                  \
      {BAND, K::Text, "ARIP:Description", "", 6400, 1850, 1850, 500, Shorten},                 \
      {BAND, K::Field, "ARIP:AddressLine1", "s50", 1250, 2427, 2970, 0, Shorten},             \
      {BAND, K::Field, "ARIP:AddressLine2", "s50", 1250, 2587, 2970, 0, Shorten},              \
      {BAND, K::Field, "ARIP:AddressLine3", "s50", 1250, 2747, 2970, 0, Shorten},              \
      {BAND, K::Field, "ARIP:AddressLine4", "s50", 1250, 2907, 2970, 0, Shorten},              \
      {BAND, K::Field, "ARIP:AddressLine5", "s50", 1250, 3067, 2970, 0, Shorten},              \
      {BAND, K::Field, "ARIP:AddressLine6", "s50", 1250, 3227, 2970, 0, Shorten},              \
      {BAND, K::Field, "ARIP:DueDate", "d1b", 1500, 3990},                                     \
      {BAND, K::Field, "ARIP:Terms", "s20", 1500, 4220},                                       \
      {BAND, K::Field, "ARIP:CustomerID", "n_8", 5700, 3500 },                \
      {BAND, K::Field, "PRE:FullName", "s30", 5700, 4260}

// A control's place is counted from the top of its band. INVOICEFTR sits at 9250, where the form's
// totals box starts, so its TotalAmt at 900 lands at 10150, beside the TOTAL: caption at 10160.
// Moving the band or the box alone would part the six figures from their captions. INVOICEFTR and
// NOTE both end the page and restart the numbering, so the pages of the next invoice are counted
// from the start again.
const BandRow tradeBands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 11000},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 4625},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 9250, 8500, 1250, PageAfter | RestartNumbering},
    {"NOTE", BandKind::Fixed, 0, 0, 8500, 9500, PageAfter | RestartNumbering},
    {"?FOOTER", BandKind::Footer, 0, 10375, 8500, 300},
};

// The line columns have to stay between the form's upright rules at 4500, 5300, 6500 and 7650.
// Each figure stops 50 short of the next rule: the quantity at 4500 + 750 = 5250, the unit price
// at 5300 + 1150 = 6450, the amount at 6500 + 1100 = 7600. The description likewise ends at 2300 +
// 2150 = 4450, and TEXTLINE repeats its 2300 and 2150 so that text lines run under it. SalesTax
// and ARIP:TaxCode share one rectangle in INVOICEFTR and would overprint if both had something to
// show.
const ControlRow tradeControls[] = {
    CRV_13006C_FORM({"?FORM", K::Label, "PAGE:", "", 5000, 1650, 0, 0, Bold, 8},
                    {"?FORM", K::Label, "SHIP", "", 4300, 2427, 0, 0, Bold, 8},
                    {"?FORM", K::Label, "TO:", "", 4300, 2567, 0, 0, Bold, 8}),
    CRV_13006C_HEADING("?HEADER"),
    {"?HEADER", K::PageNo, "", "n4", 6150, 1650, 250, 200},
    // "of" and the count as one text: the count placed on its own would overprint "of".
    {"?HEADER", K::Label, "of ?PP?", "", 6450, 1650},
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 5000, 2427},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 5000, 2587},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 5000, 2747},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 5000, 2907},
    {"?HEADER", K::Field, "ARIP:ShipTo5", "s50", 5000, 3067},
    {"?HEADER", K::Field, "ARIP:ShipTo6", "s53", 5000, 3227},
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s15", 5700, 3690},
    {"?HEADER", K::Field, "ARIP:WorkOrder", "s15", 5700, 4070},
    // The item under "ITEM I.D.", its description under "DESCRIPTION", left of the unit's rule.
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s15", 550, 0, 1700, 0},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 2300, 0, 2150, 0},
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-20", 4500, 0, 750, 0, Right},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-20.2", 5300, 0, 1150, 0, Right},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2", 6500, 0, 1100, 0, Right},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1271, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 2300, 10, 2150, 0},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2b", 6500, 40, 1100, 0, Right},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2b", 6500, 210, 1100, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s10", 6500, 210, 1100, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2b", 6500, 380, 1100, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2b", 6500, 550, 1100, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6500, 720, 1100, 0, Right},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6500, 900, 1100, 0, Right | Bold},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 448, 400, 4700, 500},
    {"INVOICEFTR", K::Field, "Message1", "s27", 448, 930},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n19.2B", 2300, 930, 1000, 0, Right},
    {"INVOICEFTR", K::Field, "Message2", "s19", 448, 1090},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 2300, 1090},
    {"NOTE", K::Image, "NOTEIMAGE", "~PostIt.jpg", 510, 6469, 3104, 2625},
    {"NOTE", K::Text, "NQBody", "", 667, 6604, 2771, 2333, Navy},
    {"?FOOTER", K::Field, "ARIP:CopyLabel", "s20", 0, 0, 8500, 0, Centre},
};

// The detail area starts at 5000, below the rule at 4900 that closes the column captions, and ends
// at 5000 + 4250 = 9250. That is the bottom edge of the line box (4625 + 4625) and the top of
// INVOICEFTR and the totals box. A taller area would let lines run into the totals, so a change to
// one of these numbers calls for the others.
const LayoutTable tradeLayout{8500, 11000, {0, 5000, 8500, 4250}, tradeBands, tradeControls};

// The billing has no header band. INVOICEHDR is the first detail band, at the top of an area that
// starts at 0, so its offsets equal page positions and CRV_13006C_HEADING fits it as it fits
// ?HEADER. The summary follows at 5250 and ends at 5250 + 2458 = 7708, above the footer at 9500.
// PageAfter gives the next billing its own page; RestartNumbering is not needed, as
// progressControls places no page number.
const BandRow progressBands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 11000},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 5250},
    {"INVOICEDET", BandKind::Detail, 0, 0, 8500, 2458, PageAfter},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8500, 2458, PageAfter},
    {"?FOOTER", BandKind::Footer, 0, 9500, 8500, 1000},
};

// One summary row: the caption in the form's description column, the amount in its net
// column (6500 to 7650), clear of the column rules drawn behind the billing.
#define CRV_ROW(BAND, Y, CAPTION, VALUE) \
  {BAND, K::Label, CAPTION, "", 1000, Y}, {BAND, K::Field, VALUE, "n$-19.2", 6550, Y, 1050, 0, Right}

// INVOICEDET and RETENTIONDET repeat the contract rows at the same heights and part after Work
// Completed By, so moving a shared row means moving it in both. The note lies in the form, not in
// a band of its own as on the trade layout. It starts Hidden and begins at 7937, below the 7708
// where the summary ends. In ?FOOTER, TotalAmt at 9500 + 660 = 10160 meets the form's TOTAL:
// caption.
const ControlRow progressControls[] = {
    CRV_13006C_FORM({"?FORM", K::Image, "NOTEIMAGE", "~PostIt.jpg", 542, 7937, 3990, 1406, Hidden},
                    {"?FORM", K::Text, "NQBody", "", 646, 8094, 3750, 1156, Navy | Hidden}),
    CRV_13006C_HEADING("INVOICEHDR"),
    {"INVOICEHDR", K::Field, "ARIP:PurchaseOrderID", "s20", 5700, 3690},
    {"INVOICEHDR", K::Label, "Job", "", 4719, 2427, 0, 0, Bold},
    {"INVOICEHDR", K::Field, "ARIP:JobID", "s10", 5100, 2427},
    {"INVOICEHDR", K::Field, "JCH:JobName", "s50", 4719, 2587},
    {"INVOICEHDR", K::Field, "MOD:InvoicePhone", "s52", 4719, 2907},
    {"INVOICEHDR", K::Field, "MOD:InvoiceFax", "s30", 4719, 3067},
    // The job wraps within the description column; the rows below leave it two lines.
    {"INVOICEDET", K::Text, "JobTitle", "", 550, 0, 3900, 0, Bold},
    CRV_ROW("INVOICEDET", 470, "Original Contract Amount:", "JCH:OriginalContract"),
    CRV_ROW("INVOICEDET", 670, "Change Orders:", "ChangeOrder"),
    {"INVOICEDET", K::Line, "", "", 6550, 860, 1050, 0},
    CRV_ROW("INVOICEDET", 920, "Revised Contract Amount:", "JCH:CurrentContract"),
    CRV_ROW("INVOICEDET", 1170, "Work Completed By", "ARIP:CurrentTotalBilling"),
    {"INVOICEDET", K::Field, "CutoffDate", "d1b", 2400, 1170},
    CRV_ROW("INVOICEDET", 1370, "Less: Retainage:", "ARIP:Retention"),
    CRV_ROW("INVOICEDET", 1570, "Less: Prior Billings:", "ARIP:PriorBillings"),
    {"INVOICEDET", K::Line, "", "", 6550, 1760, 1050, 0},
    CRV_ROW("INVOICEDET", 1820, "Amount Due This Request:", "TotalAmt"),
    {"RETENTIONDET", K::Text, "JobTitle", "", 550, 0, 3900, 0, Bold},
    CRV_ROW("RETENTIONDET", 470, "Original Contract Amount:", "JCH:OriginalContract"),
    CRV_ROW("RETENTIONDET", 670, "Change Orders:", "ChangeOrder"),
    {"RETENTIONDET", K::Line, "", "", 6550, 860, 1050, 0},
    CRV_ROW("RETENTIONDET", 920, "Revised Contract Amount:", "JCH:CurrentContract"),
    CRV_ROW("RETENTIONDET", 1170, "Work Completed By", "ARIP:CurrentTotalBilling"),
    {"RETENTIONDET", K::Field, "CutoffDate", "d1", 2400, 1170},
    CRV_ROW("RETENTIONDET", 1370, "Retainage Withheld:", "ARIP:Retention"),
    CRV_ROW("RETENTIONDET", 1620, "Retainage Now Due:", "TotalAmt"),
    {"?FOOTER", K::Text, "ARIP:Memo", "", 490, 281, 4700, 625},
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6500, 660, 1100, 0, Right | Bold},
    {"?FOOTER", K::Field, "ARIP:CopyLabel", "s20", 0, 896, 8500, 0, Centre},
};

// The detail area begins at 0, not at 5000 as on the trade form, because the heading is itself a
// detail band and has to print inside it. It ends at 9500, where ?FOOTER begins. Heading and
// summary take 5250 + 2458 = 7708 of it, which leaves 1792; bands that grow by more than that no
// longer fit on one page together.
const LayoutTable progressLayout{8500, 11000, {0, 0, 8500, 9500}, progressBands, progressControls};

// Each string is one exported line: tabs separate the columns, and a field's name stands in
// braces, with an optional suffix for how it is written (:d on dates, :n on the customer number).
// Count the tabs when editing. {ARIP:ShipTo1} reaches column 5 past two captions and the address;
// {ARIP:ShipTo2} has no captions before it and needs one tab, the address and three more tabs to
// get there. The last line names the five columns that kTradeItemC fills.
constexpr std::string_view kHeaderLines[] = {
    "\t\t\tINVOICE",
    "",
    "{CoName}\t\t\t\t\tInvoice #:\t{ARIP:InvoiceNo}",
    "{CoLine1}\t\t\t\t\tInvoice Date:\t{ARIP:InvoiceDate:d}",
    "{CoLine2}",
    "{CoLine3}\t\t\t\t\tDescription:\t{ARIP:Description}",
    "{CoLine4}\t\t\t\t\t{MOD:InvoicePhone}",
    "{CoLine5}\t\t\t\t\t{MOD:InvoiceFax}",
    "{CoLine6}",
    "{CoLine7}",
    "",
    "Sold To:\t{ARIP:AddressLine1}\t\tShip To:\t{ARIP:ShipTo1}",
    "\t{ARIP:AddressLine2}\t\t\t{ARIP:ShipTo2}",
    "\t{ARIP:AddressLine3}\t\t\t{ARIP:ShipTo3}",
    "\t{ARIP:AddressLine4}\t\t\t{ARIP:ShipTo4}",
    "",
    "",
    "\t\t\t\tCust ID:\t{ARIP:CustomerID:n}",
    "\tShip VIA:\t\t\tP.O. Number:\t{ARIP:PurchaseOrderID}",
    "\tShip Date:\t\t\tP.O. Date:",
    "\tDue Date:\t{ARIP:DueDate:d}\t\tOur Order No.:",
    "\tTerms:\t{ARIP:Terms}\t\tProject Manager:\t{PRE:FullName}",
    "",
    "Item ID\tDescription\tUnit\tPrice\tNet",
};

// The fields follow the order of Item ID, Description, Unit, Price and Net in the heading's last
// line, with the quantity under Unit as on the printed form. Adding or moving one means changing
// that line and the tabs of kTradeFooterC too. Text lines go out through the pattern given in
// trade13006C, whose single tab puts them in the Description column.
constexpr std::string_view kTradeItemC =
    "{ARDP:ItemID}\t{ARDP:Description}\t{ARDP:Quantity:a}\t{ARDP:UnitPrice:a}\t{ARDP:Amount:a}";
// Three tabs put the captions in column 4, under Price, and one more puts the amounts in column 5,
// under Net, so the totals stand below the line amounts. The discount messages start in column 1
// with their value in column 2. The empty first string keeps a blank line between the last item
// and the memo.
constexpr std::string_view kTradeFooterC[] = {"",
                                              "{ARIP:Memo}",
                                              "\t\t\tSubtotal:\t{ARIP:PreTaxAmount:a}",
                                              "\t\t\tTax:\t{SalesTax:a}",
                                              "",
                                              "\t\t\tTotal:\t{TotalAmt:a}",
                                              "{Message1}\t{ARIP:Discount:b}",
                                              "{Message2}\t{ARIP:DiscountExpires:d}"};

// Unlike the trade heading, this one ends on a blank line and names no item columns, because a
// billing goes on with captioned amounts from kProgressLinesC or kRetentionLinesC. The right-hand
// block starts in column 5: four tabs after a company line in column 1, three after an address in
// column 2, two after a value in column 3.
constexpr std::string_view kProgressHeader[] = {
    "\t\tBILLING",
    "",
    "{CoName}\t\t\t\tInvoice Number:\t{ARIP:InvoiceNo}",
    "{CoLine1}\t\t\t\tInvoice Date:\t{ARIP:InvoiceDate:d}",
    "{CoLine2}\t\t\t\tDescription:\t{ARIP:Description}",
    "{CoLine3}\t\t\t\t{MOD:InvoicePhone}",
    "{CoLine4}\t\t\t\t{MOD:InvoiceFax}",
    "{CoLine5}",
    "{CoLine6}",
    "{CoLine7}",
    "",
    "SOLD\t{ARIP:AddressLine1}\t\t\tJob {ARIP:JobID}",
    "TO:\t{ARIP:AddressLine2}\t\t\t{JCH:JobName}",
    "\t{ARIP:AddressLine3}",
    "\t{ARIP:AddressLine4}\t\t\t{MOD:InvoicePhone}",
    "\t\t\t\t{MOD:InvoiceFax}",
    "",
    "",
    "\t\t\t\tCust ID:\t{ARIP:CustomerID:n}",
    "\tShip VIA:\t\t\tP.O. Number:\t{ARIP:PurchaseOrderID}",
    "\tShip Date:\t\t\tP.O. Date:",
    "\tDue Date:\t{ARIP:DueDate:d}\t\tOur Order No.:",
    "\tTerms:\t{ARIP:Terms}\t\tProject Manager:\t{PRE:FullName}",
    "",
};

// The contract summary both billing bands start with.
#define CRV_13006C_SUMMARY                                                                    \
  "", "\t{JobTitle}", "", "\tOriginal Contract Amount:\t\t{JCH:OriginalContract:a}",            \
      "\tChange Orders:\t\t{ChangeOrder:a}", "\tRevised Contract Amount:\t\t{JCH:CurrentContract:a}", "", \
      "\tWork Completed By {CutoffDate:d}:\t\t{ARIP:CurrentTotalBilling:a}"

// The summary macro gives eight strings and no trailing comma, so the comma after it is needed.
// Without it the next literal would be joined to the Work Completed By line, as adjacent string
// literals are, and the export would lose a line without a compile error. With the three lines
// below, the array has 11. Captions stand in column 2 and amounts in column 4.
constexpr std::string_view kProgressLinesC[] = {
    CRV_13006C_SUMMARY,
    "\tLess: Retainage:\t\t{ARIP:Retention:a}",
    "\tLess: Prior Billings:\t\t{ARIP:PriorBillings:a}",
    "\tAmount Due This Request:\t\t{TotalAmt:a}",
};
// The counterpart of the RETENTIONDET band: there is no prior billings line, and TotalAmt comes
// under a retainage caption. The blank line in the middle sets the amount due apart from the
// amount withheld.
constexpr std::string_view kRetentionLinesC[] = {
    CRV_13006C_SUMMARY,
    "\tRetainage Withheld:\t\t{ARIP:Retention:a}",
    "",
    "\tRetainage Due Now:\t\t{TotalAmt:a}",
};

// These are the bands of progressControls that place a TotalAmt, and in all three it has the
// dollar picture n$-19.2. The names are plain strings, so the compiler does not notice a band
// renamed in progressBands or a TotalAmt added to another band; this list has to be changed along
// with them.
constexpr const char* kTotals[] = {"INVOICEDET", "RETENTIONDET", "?FOOTER"};

// Builds the def in two steps: the initializer fills the leading members by position, then the
// settings peculiar to this form are assigned by name. A member mentioned in neither step keeps
// its default.
TradeDef trade13006C() {
  // The first string repeats the name of the procedure that runs this def. The layout goes in by
  // address, so it has to be an object that lives as long as the def, as the namespace-scope
  // tradeLayout does; a local table would not do.
  TradeDef d{{"ART13006C", false, true, "Export This Invoice"}, &tradeLayout, kHeaderLines, kTradeItemC,
             "\t{ARDP:Text}", kTradeFooterC};
  // Neither tradeControls nor the trade export lines place a JobTitle, so this form has no use for
  // a job title style.
  d.job = JobTitleStyle::None;
  // PRE:FullName is placed by the heading macro that both forms share, yet the trade def sets 2
  // here and the progress def 1. Keep the two settings apart when bringing the builders together.
  d.projectManager = 2;
  return d;
}
// Built when the program starts. Objects at namespace scope are initialised in the order they are
// defined within a source file, so this has to stay below the layout and the line arrays it takes.
// Registering a format then only has to store its procedure; the def is used when the procedure
// runs.
const TradeDef kTrade13006C = trade13006C();

ProgressDef progress13006C() {
  // The line arrays go in by position. kProgressLinesC and kRetentionLinesC have the same type and
  // the same length, 11 strings each, so swapping them would compile and put each kind of billing
  // under the other's captions.
  ProgressDef d{{"ARP13006C", true, true, "Export This Invoice"}, &progressLayout, kProgressHeader,
                kProgressLinesC, kRetentionLinesC, kClosingLines, true, 24, true, kTotals};
  d.projectManager = 1;
  // A currency picture of this format's own; the 13006PF progress def does not set one and keeps
  // the default.
  d.amountCurrency = "n$15.2";
  return d;
}
// Has to stay below progressLayout and the progress line arrays for the same reason as the trade
// def above.
const ProgressDef kProgress13006C = progress13006C();

}  // namespace

// Takes and returns nothing: the rows come from the current user's work file, and the answer goes
// back through GLOBALRESPONSE, which formatProcedure turns into Printed or NotPrinted. The def is
// const, so a run cannot leave settings in it for the next one.
void ART13006C() { RunTrade(kTrade13006C); }
// One procedure serves progress and final retention billings alike, since its def brings the bands
// and the export lines for both.
void ARP13006C() { RunProgress(kProgress13006C); }

}  // namespace crv::ar
