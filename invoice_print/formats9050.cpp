// The formats of codes "9050" and "9040" that print onto pre-printed stationery of 8.5 by 7
// inches: on "Form" only the data prints, on "Preview" the stationery is drawn as well.
#include "invoice_print/formatexports.h"
#include "invoice_print/formatkinds.h"
#include "invoice_print/formats.h"

namespace crv::ar {

namespace {

using namespace invprint;

// Short names keep the long rows below readable. This flag is set row by row and combined with
// others by "|", as in N | Shorten. On the 9050 layouts it marks the heading data, and on the
// trade one the lines and totals too; the progress summary and the whole 9040 layout go without
// it.
constexpr unsigned N = Narrow;
// Marks what belongs to the stationery: rules, bars, printed captions and the company block. The
// mark is per control, not per band, so a row in the "?FORM" band without it counts as data. A new
// piece of stock drawn without this flag would be printed a second time over the real stationery.
constexpr unsigned F = Form;

// The company block of the stationery, centred in its column. The stock drawn for "Preview"
// keeps inside the strip an office printer reaches (a sixth of an inch from each edge): the
// block starts that far down and its rules and bars stop that far from the sides.
#define COMPANY                                                                                    \
  {"?FORM", K::Field, "CoName", "s50", 302, 170, 3594, 208, F | Centre | Bold, 12},               \
      {"?FORM", K::Field, "CoLine1", "s50", 302, 375, 3594, 208, F | Centre},                     \
      {"?FORM", K::Field, "CoLine2", "s50", 302, 521, 3594, 208, F | Centre},                     \
      {"?FORM", K::Field, "CoLine3", "s50", 302, 667, 3594, 208, F | Centre},                     \
      {"?FORM", K::Field, "CoLine4", "s50", 302, 813, 3594, 208, F | Centre},                     \
      {"?FORM", K::Field, "CoLine5", "s50", 302, 958, 3594, 208, F | Centre},                     \
      {"?FORM", K::Field, "CoLine6", "s50", 302, 1104, 3594, 208, F | Centre},                    \
      {"?FORM", K::Field, "CoLine7", "s50", 302, 1250, 3594, 208, F | Centre}

// ---- ART9050 ----

const BandRow trade9050Bands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 7792},
    {"?HEADER", BandKind::Header, 250, 0, 8500, 3250},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, -250, 5000, 8500, 1150, PageAfter | RestartNumbering},
    {"NOTE", BandKind::Fixed, -250, 0, 8500, 6823, PageAfter | RestartNumbering},
};

// COMPANY ends without a comma, so the table adds one. The "?FORM" rows are placed on the sheet
// itself, while the header band starts 250 in, so the two are matched by adding 250. The date at
// 5990 lands at 6240, between the stock's rules at 6114 and 6989, and "Inv.#:" at 6833 lands at
// 7083, in the next cell. Vertically both count from the top: the column captions at 2896 lie
// within the bar from 2875 to 3083. The total stands at 5000 + 938 = 5938, between the rules at
// 5896 and 6135. Moving a cell means moving its data too.
const ControlRow trade9050Controls[] = {
    COMPANY,
    {"?FORM", K::Label, "DATE", "", 6156, 180, 0, 0, F, 7},
    {"?FORM", K::Label, "NUMBER", "", 7031, 180, 0, 0, F, 7},
    {"?FORM", K::Line, "", "", 4250, 170, 4000, 0, F},
    {"?FORM", K::Line, "", "", 4250, 531, 4000, 0, F},
    {"?FORM", K::Line, "", "", 6114, 170, 0, 361, F},
    {"?FORM", K::Line, "", "", 6989, 170, 0, 361, F},
    {"?FORM", K::Bar, "", "", 167, 2875, 8166, 208, F},
    {"?FORM", K::Line, "", "", 167, 5896, 8166, 0, F},
    {"?FORM", K::Line, "", "", 167, 6135, 8166, 0, F},
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 177, 6167, 3156, 0, 0, 6},
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 5990, 260, 0, 0, N},
    {"?HEADER", K::Label, "Inv.#:", "", 6833, 260, 0, 0, N},
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 7250, 260, 0, 0, N},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 4031, 260, 0, 0, N},
    {"?HEADER", K::Label, "P.O.#:", "", 6833, 396, 0, 0, N},
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s12", 7250, 396, 0, 0, N},
    {"?HEADER", K::Label, "invoice", "", 5198, 750, 0, 0, Bold, 36},
    // The billed customer's lines end before the telephone and fax, a longer line in "…".
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 1042, 1469, 2909, 0, N | Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 1042, 1625, 2909, 0, N | Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 1042, 1771, 2909, 0, N | Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 1042, 1917, 2909, 0, N | Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine5", "s50", 1042, 2073, 2083, 198, N | Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine6", "s50", 1042, 2229, 2083, 198, N | Shorten},
    {"?HEADER", K::Field, "MOD:InvoicePhone", "s52", 4031, 1469, 0, 0, N},
    {"?HEADER", K::Field, "MOD:InvoiceFax", "s30", 4031, 1646, 0, 0, N},
    {"?HEADER", K::Field, "JobTitle", "s100", 250, 2469, 3948, 260, N | Shorten},
    {"?HEADER", K::Field, "ARIP:Description", "s200", 4115, 2469, 2300, 0, N | Shorten},
    {"?HEADER", K::Label, "Page", "", 6469, 2469, 0, 0, N},
    {"?HEADER", K::PageNo, "", "n4", 6698, 2469, 208, 208, N},
    // "of" and the count as one text: the count placed on its own would overprint "of".
    {"?HEADER", K::Label, "of ?PP?", "", 6958, 2469, 0, 0, N},
    {"?HEADER", K::Label, "Quantity", "", 292, 2896, 0, 0, N},
    {"?HEADER", K::Label, "Item #", "", 1250, 2896, 0, 0, N},
    {"?HEADER", K::Label, "Description", "", 2875, 2896, 0, 0, N},
    {"?HEADER", K::Label, "Unit Price", "", 5688, 2896, 0, 0, N},
    {"?HEADER", K::Label, "Amount", "", 7344, 2896, 0, 0, N},
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2b", -375, 0, 0, 0, N},
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s15", 1250, 0, 0, 0, N},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 2875, 0, 2552, 0, N},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.4b", 5073, 0, 0, 0, N},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2b", 6469, 0, 0, 0, N},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1281, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 2865, 10, 2552, 0, N},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 438, 10, 5646, 521, N},
    {"INVOICEFTR", K::Label, "Subtotal:", "", 6156, 31, 656, 0, N | Right},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2", 6469, 31, 0, 0, N},
    {"INVOICEFTR", K::Label, "Tax:", "", 6156, 188, 656, 0, N | Right},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2", 6469, 188, 0, 0, N},
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s10", 6813, 188, 781, 188, N | Right},
    {"INVOICEFTR", K::Label, "Other:", "", 6156, 344, 656, 0, N | Right},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2", 6469, 344, 0, 0, N},
    {"INVOICEFTR", K::Label, "Shipping:", "", 6156, 500, 656, 0, N | Right},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2", 6469, 500, 0, 0, N},
    {"INVOICEFTR", K::Field, "Message1", "s27", 521, 510, 0, 0, N},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n-19.2B", 2771, 510, 0, 0, N},
    {"INVOICEFTR", K::Field, "SubRetention", "s24", 4906, 667, 1906, 260, N | Right},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6469, 667, 0, 0, N},
    {"INVOICEFTR", K::Field, "Message2", "s19", 1104, 688, 0, 0, N},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 3354, 688, 0, 0, N},
    {"INVOICEFTR", K::Label, "Total:", "", 6156, 938, 656, 208, N | Right},
    {"INVOICEFTR", K::Field, "TotalAmt", "n-19.2", 6469, 938, 0, 0, N},
    {"NOTE", K::Image, "NOTEIMAGE", "~PostIt.jpg", 489, 4166, 3396, 2885},
    {"NOTE", K::Text, "NQBody", "", 760, 4427, 2771, 2333, Navy},
};

// The sheet is 7000 high instead of the 11000 of plain paper. The detail area starts at 3250, the
// header's height, and 250 in, the header's own left edge, so lines and headings keep a common
// origin. It ends at 3250 + 2600 = 5850, 46 above the stock's rule at 5896. The footer and note
// bands carry an x of -250, the opposite of the area's left edge, so check them whenever that edge
// moves.
const LayoutTable trade9050Layout{8500, 7000, {250, 3250, 8500, 2600}, trade9050Bands, trade9050Controls};

// ---- the progress summary both 9050 and 9040 print ----

#define SUMMARY_ROW(BAND, Y, CAPTION, VALUE, X) CRV_RIGHT_VALUE(BAND, Y, CAPTION, X, 1813, 208, VALUE, "n-19.2", 5646)

// ---- ARP9050 ----

const BandRow progress9050Bands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 7792},
    {"INVOICEHDR", BandKind::Detail, 10, 0, 8000, 3250},
    {"INVOICEDET", BandKind::Detail, 0, 0, 8000, 2875, PageAfter},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8000, 2458, PageAfter},
    {"?FOOTER", BandKind::Footer, 500, 5313, 8000, 1688},
};

// Bands here sit in an area that starts 500 in, and INVOICEHDR adds 10 more. The date at 5990
// therefore lands at 6500, between the stock's rules at 6104 and 6979. The footer's total stands
// at 5313 + 771 = 6084, between the rules at 6073 and 6323. Customer # at 2823 prints on the grey
// bar, which runs from 2802 to 3010, while the job's title ends at 2768, above it. The note's
// picture and text sit in the "?FORM" band but lack the F flag, as they aren't part of the stock;
// they start out Hidden. The picture ends at 5250 + 1594 = 6844, within the sheet.
const ControlRow progress9050Controls[] = {
    COMPANY,
    {"?FORM", K::Label, "DATE", "", 6156, 180, 0, 0, F, 7},
    {"?FORM", K::Label, "NUMBER", "", 7031, 180, 0, 0, F, 7},
    {"?FORM", K::Line, "", "", 4240, 170, 4000, 0, F},
    {"?FORM", K::Line, "", "", 4240, 521, 4000, 0, F},
    {"?FORM", K::Line, "", "", 6104, 170, 0, 351, F},
    {"?FORM", K::Line, "", "", 6979, 170, 0, 351, F},
    {"?FORM", K::Bar, "", "", 167, 2802, 8166, 208, F},
    {"?FORM", K::Line, "", "", 167, 6073, 8166, 0, F},
    {"?FORM", K::Line, "", "", 167, 6323, 8166, 0, F},
    {"?FORM", K::Image, "NOTEIMAGE", "~PostIt.jpg", 104, 5250, 3396, 1594, Hidden},
    {"?FORM", K::Text, "NQBody", "", 198, 5365, 3156, 1344, Navy | Hidden},
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 177, 6354, 2865, 0, 0, 6},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1", 5990, 260, 0, 0, N},
    {"INVOICEHDR", K::Label, "Inv.#:", "", 6833, 260, 0, 0, N},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceNo", "s15", 7250, 260, 0, 0, N},
    {"INVOICEHDR", K::Field, "ARIP:Terms", "s20", 4031, 260, 0, 0, N},
    {"INVOICEHDR", K::Label, "invoice", "", 5198, 750, 0, 0, Bold, 36},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 1042, 1469, 2909, 0, N | Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 1042, 1635, 2909, 0, N | Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 1042, 1792, 2909, 0, N | Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 1042, 1948, 2909, 0, N | Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine5", "s50", 1042, 2115, 2083, 198, N | Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine6", "s50", 1042, 2281, 2083, 198, N | Shorten},
    {"INVOICEHDR", K::Field, "ARIP:Description", "s200", 4031, 1646, 3000, 0, N | Shorten},
    {"INVOICEHDR", K::Field, "MOD:InvoicePhone", "s52", 4031, 1813, 0, 0, N},
    {"INVOICEHDR", K::Field, "MOD:InvoiceFax", "s30", 4031, 1979, 0, 0, N},
    // Above the stock's grey bar, not printed across its edge.
    {"INVOICEHDR", K::Field, "JobTitle", "s100", 4010, 2560, 3800, 208, N | Shorten},
    {"INVOICEHDR", K::Label, "Customer #:", "", 708, 2823, 0, 0, N},
    {"INVOICEHDR", K::Field, "ARIP:CustomerID", "n_8", 1365, 2823, 0, 0, N},
    {"INVOICEDET", K::Field, "JobTitle", "s100", 0, 0, 7833, 208, Centre | Shorten},
    {"INVOICEDET", K::Line, "", "", 0, 208, 7833, 0},
    CRV_LABEL_VALUE("INVOICEDET", 271, "Original Contract:", 708, "JCH:OriginalContract", "n-19.2", 1510),
    CRV_LABEL_VALUE("INVOICEDET", 448, "Change Orders:", 813, "ChangeOrder", "n-19.2", 1510),
    {"INVOICEDET", K::Line, "", "", 1948, 615, 979, 0},
    CRV_LABEL_VALUE("INVOICEDET", 625, "Current Contract:", 729, "JCH:CurrentContract", "n-19.2", 1510),
    CRV_LABEL_PERCENT("INVOICEDET", 271, "Prior Billings:", 4406, "PriorBillingsPercent", 5250, 650),
    {"INVOICEDET", K::Field, "ARIP:PriorBillings", "n-19.2", 5646, 271},
    CRV_LABEL_PERCENT("INVOICEDET", 448, "Prior Retention:", 4271, "PriorRetentionPer", 5250, 650),
    {"INVOICEDET", K::Field, "ARIP:PriorRetention", "n-19.2", 5646, 448},
    {"INVOICEDET", K::Line, "", "", 0, 812, 7833, 0},
    SUMMARY_ROW("INVOICEDET", 948, "Current Contract:", "JCH:CurrentContract", 3979),
    CRV_RIGHT_VALUE("INVOICEDET", 1146, "Current % Complete:", 3979, 1813, 208, "CurrentPercentComplete", "s12", 6177),
    {"INVOICEDET", K::Line, "", "", 5969, 1302, 1104, 0},
    SUMMARY_ROW("INVOICEDET", 1344, "Current Total Billing:", "ARIP:CurrentTotalBilling", 3979),
    SUMMARY_ROW("INVOICEDET", 1542, "Less:  Prior Billings:", "ARIP:PriorBillings", 3979),
    {"INVOICEDET", K::Line, "", "", 5969, 1687, 1104, 0},
    SUMMARY_ROW("INVOICEDET", 1740, "Gross Amount This Invoice:", "ARIP:GrossAmountThisInvoice", 3979),
    {"INVOICEDET", K::Field, "SubRetention", "s24", 3979, 1938, 1813, 208, Right},
    {"INVOICEDET", K::Field, "ARIP:Retention", "n-19.2", 5646, 1938},
    {"INVOICEDET", K::Line, "", "", 5969, 2094, 1104, 0},
    CRV_RIGHT_VALUE("INVOICEDET", 2125, "Net Billing:", 3979, 1813, 208, "TotalAmt", "n$-19.2", 5656),
    {"RETENTIONDET", K::Field, "JobTitle", "s100", 0, 0, 7833, 208, Centre | Shorten},
    {"RETENTIONDET", K::Line, "", "", 0, 219, 7833, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 271, "Original Contract:", 729, "JCH:OriginalContract", "n-19.2", 1531),
    CRV_LABEL_VALUE("RETENTIONDET", 438, "Change Orders:", 833, "ChangeOrder", "n-19.2", 1531),
    {"RETENTIONDET", K::Line, "", "", 1927, 604, 1010, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 625, "Current Contract:", 750, "JCH:CurrentContract", "n-19.2", 1531),
    CRV_LABEL_VALUE("RETENTIONDET", 271, "Prior Billings:", 5010, "ARIP:PriorBillings", "n-19.2", 5646),
    CRV_LABEL_VALUE("RETENTIONDET", 448, "Prior Retention:", 4875, "ARIP:PriorRetention", "n-19.2", 5646),
    {"RETENTIONDET", K::Line, "", "", 0, 823, 7833, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 1042, "Please Remit the Following Retained Amount:",
                    2938, "TotalAmt", "n$-19.2", 5656),
    {"RETENTIONDET", K::Box, "", "", 1792, 1552, 4604, 333},
    {"RETENTIONDET", K::Label, "Final Retention Billing", "", 3354, 1625},
    {"?FOOTER", K::Text, "ARIP:Memo", "", 125, 229, 3760, 635},
    CRV_LABEL_VALUE("?FOOTER", 771, "TOTAL THIS INVOICE:", 4375, "TotalAmt", "n$-19.2", 5813),
};

// The area covers the full height of the sheet and so runs behind the footer band at 5313, where
// ARP66L stops its area at the footer's top. The header and the summary need 3250 + 2875 = 6125,
// more than 5313, so an area cut off at the footer would no longer hold both. The rows still keep
// apart: the last line of the summary stands at 3250 + 2125 = 5375, and the memo, which starts at
// 5542, ends at 3885 across, left of the summary's captions at 3979.
const LayoutTable progress9050Layout{8500, 7000, {500, 0, 8000, 7000}, progress9050Bands, progress9050Controls};

// ---- ARP9040 ----

const BandRow progress9040Bands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 7792},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 3000},
    {"INVOICEDET", BandKind::Detail, 0, 0, 7927, 2800, PageAfter},
    {"RETENTIONDET", BandKind::Detail, 10, 0, 7927, 2458, PageAfter},
    {"?FOOTER", BandKind::Footer, 250, 5313, 8500, 1688},
};

// The bands lie in an area 250 in from the left, while the stock is placed on the sheet itself, so
// each value needs 250 added before it is compared with its cell. The billed address at 4740 lands
// at 4990 and ends at 8290, inside the box from 4865 to 8333. The date lands at 6792, right of the
// rule at 6635. The job number at 6479 and 2500 falls in the order number's cell, right of the
// rule at 6354 and between those at 2458 and 2781. The footer's total runs from 7390 to 8320,
// right of the rule at 7354. The title and the footer message carry F here, unlike on the 9050
// stock.
const ControlRow progress9040Controls[] = {
    COMPANY,
    // As the trade format's title: above the invoice number's row, which ends above the box,
    // inside the printer's reach.
    {"?FORM", K::Label, "invoice", "", 5771, 170, 0, 0, F | Bold, 22},
    {"?FORM", K::Label, "SALESPERSON", "", 4927, 667, 0, 0, F, 8},
    {"?FORM", K::Label, "DATE OF INVOICE", "", 6729, 667, 0, 0, F, 8},
    {"?FORM", K::Box, "", "", 4865, 646, 3468, 1417, F},
    {"?FORM", K::Line, "", "", 6635, 647, 0, 430, F},
    {"?FORM", K::Line, "", "", 4875, 1063, 3448, 0, F},
    {"?FORM", K::Label, "SOLD TO", "", 4938, 1073, 0, 0, F, 8},
    {"?FORM", K::Label, "SHIP TO", "", 302, 1365, 0, 0, F, 7},
    {"?FORM", K::Bar, "", "", 167, 2313, 8166, 156, F},
    {"?FORM", K::Bar, "", "", 167, 2781, 8166, 167, F},
    {"?FORM", K::Label, "ACCOUNT NO.", "", 198, 2333, 0, 0, F, 7},
    {"?FORM", K::Label, "DATE SHIPPED", "", 1188, 2333, 0, 0, F, 7},
    {"?FORM", K::Label, "SHIPPED VIA", "", 2469, 2333, 0, 0, F, 7},
    {"?FORM", K::Label, "COL", "", 3521, 2333, 0, 0, F, 7},
    {"?FORM", K::Label, "P.P.", "", 3760, 2333, 0, 0, F, 7},
    {"?FORM", K::Label, "F.O.B. POINT", "", 4208, 2333, 0, 0, F, 7},
    {"?FORM", K::Label, "TERMS", "", 5552, 2333, 0, 0, F, 7},
    {"?FORM", K::Label, "YOUR ORDER NUMBER", "", 6917, 2333, 0, 0, F, 7},
    {"?FORM", K::Line, "", "", 1072, 2312, 0, 469, F},
    {"?FORM", K::Line, "", "", 1989, 2312, 0, 469, F},
    {"?FORM", K::Line, "", "", 6354, 2312, 0, 469, F},
    {"?FORM", K::Line, "", "", 3500, 2323, 0, 469, F},
    {"?FORM", K::Line, "", "", 3739, 2323, 0, 469, F},
    {"?FORM", K::Line, "", "", 3958, 2323, 0, 469, F},
    {"?FORM", K::Line, "", "", 5135, 2323, 0, 469, F},
    {"?FORM", K::Line, "", "", 167, 2312, 8166, 0, F},
    {"?FORM", K::Line, "", "", 167, 2458, 8166, 0, F},
    {"?FORM", K::Line, "", "", 167, 2781, 8166, 0, F},
    {"?FORM", K::Line, "", "", 167, 2937, 8166, 0, F},
    {"?FORM", K::Line, "", "", 167, 6333, 8166, 0, F},
    {"?FORM", K::Label, "DESCRIPTION", "", 3917, 2792, 0, 0, F, 8},
    {"?FORM", K::Line, "", "", 6354, 5948, 1979, 0, F},
    {"?FORM", K::Line, "", "", 6354, 5948, 0, 400, F},
    {"?FORM", K::Line, "", "", 7354, 5948, 0, 400, F},
    {"?FORM", K::Label, "TOTAL", "", 6656, 6073, 0, 0, F | Bold, 9},
    // Above the rule that closes the page, as on the trade stock, not struck by it.
    {"?FORM", K::Label, "Thank You", "", 3385, 5990, 0, 0, F | Script, 14},
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 177, 6364, 2604, 0, F, 6},
    {"?FORM", K::Image, "NOTEIMAGE", "~PostIt.jpg", 125, 5365, 2969, 1583, Hidden},
    {"?FORM", K::Text, "NQBody", "", 219, 5490, 2771, 1354, Navy | Hidden},
    // The stock has no cell for the number: it stands above the box, as on the trade stock,
    // not in the salesperson's cell.
    CRV_LABEL_VALUE("INVOICEHDR", 480, "Invoice #:", 4719, "ARIP:InvoiceNo", "s15", 5420),
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1", 6542, 865},
    // As on the trade stock: the customer billed fills the "SOLD TO" box, the ship-to address
    // stands under the company block beside its caption.
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 4740, 1198, 3300, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 4740, 1365, 3300, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 4740, 1531, 3300, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 4740, 1698, 3300, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine5", "s50", 4740, 1865, 3300, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine6", "s50", 4740, 2031, 3300, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:ShipTo1", "s50", 1042, 1365, 3100, 0},
    {"INVOICEHDR", K::Field, "ARIP:ShipTo2", "s50", 1042, 1532, 3100, 0},
    {"INVOICEHDR", K::Field, "ARIP:ShipTo3", "s50", 1042, 1699, 3100, 0},
    {"INVOICEHDR", K::Field, "ARIP:ShipTo4", "s50", 1042, 1866, 3100, 0},
    {"INVOICEHDR", K::Field, "ARIP:CustomerID", "n_8", 52, 2500, 927, 0, Centre},
    CRV_LABEL_VALUE("INVOICEHDR", 2500, "Job #:", 6229, "ARIP:JobID", "s10", 6646),
    {"INVOICEDET", K::Field, "ARIP:Description", "s200", 1135, 21, 6800, 0, Shorten},
    {"INVOICEDET", K::Field, "JobTitle", "s100", 52, 427, 7865, 208, Centre | Shorten},
    {"INVOICEDET", K::Line, "", "", 0, 646, 8000, 0},
    CRV_LABEL_VALUE("INVOICEDET", 688, "Original Contract:", 708, "JCH:OriginalContract", "n-19.2", 1510),
    CRV_LABEL_PERCENT("INVOICEDET", 688, "Prior Billings:", 4406, "PriorBillingsPercent", 5250, 650),
    {"INVOICEDET", K::Field, "ARIP:PriorBillings", "n-19.2", 5646, 688},
    CRV_LABEL_VALUE("INVOICEDET", 865, "Change Orders:", 813, "ChangeOrder", "n-19.2", 1510),
    CRV_LABEL_PERCENT("INVOICEDET", 865, "Prior Retention:", 4271, "PriorRetentionPer", 5250, 650),
    {"INVOICEDET", K::Field, "ARIP:PriorRetention", "n-19.2", 5646, 865},
    // The rule under the change orders' figure, over the current contract's.
    {"INVOICEDET", K::Line, "", "", 1969, 1032, 979, 0},
    CRV_LABEL_VALUE("INVOICEDET", 1042, "Current Contract:", 729, "JCH:CurrentContract", "n-19.2", 1510),
    {"INVOICEDET", K::Line, "", "", 0, 1240, 8000, 0},
    SUMMARY_ROW("INVOICEDET", 1354, "Current Contract:", "JCH:CurrentContract", 3969),
    CRV_RIGHT_VALUE("INVOICEDET", 1563, "Current % Complete:", 3969, 1813, 208, "CurrentPercentComplete", "s12", 6177),
    {"INVOICEDET", K::Line, "", "", 6000, 1719, 1104, 0},
    SUMMARY_ROW("INVOICEDET", 1771, "Current Total Billing:", "ARIP:CurrentTotalBilling", 3969),
    SUMMARY_ROW("INVOICEDET", 1979, "Less:  Prior Billings:", "ARIP:PriorBillings", 3969),
    {"INVOICEDET", K::Line, "", "", 6000, 2125, 1104, 0},
    SUMMARY_ROW("INVOICEDET", 2188, "Gross Amount This Invoice:", "ARIP:GrossAmountThisInvoice", 3969),
    {"INVOICEDET", K::Field, "SubRetention", "s24", 3969, 2396, 1813, 208, Right},
    {"INVOICEDET", K::Field, "ARIP:Retention", "n-19.2", 5646, 2396},
    {"INVOICEDET", K::Line, "", "", 6000, 2542, 1104, 0},
    CRV_RIGHT_VALUE("INVOICEDET", 2594, "Net Billing:", 3969, 1813, 208, "TotalAmt", "n$-19.2", 5656),
    {"RETENTIONDET", K::Field, "ARIP:Description", "s200", 1188, 21, 6700, 0, Shorten},
    {"RETENTIONDET", K::Field, "JobTitle", "s100", 0, 427, 7917, 208, Centre | Shorten},
    {"RETENTIONDET", K::Line, "", "", 0, 635, 8000, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 677, "Original Contract:", 708, "JCH:OriginalContract", "n-19.2", 1510),
    CRV_LABEL_VALUE("RETENTIONDET", 677, "Prior Billings:", 5010, "ARIP:PriorBillings", "n-19.2", 5646),
    CRV_LABEL_VALUE("RETENTIONDET", 854, "Change Orders:", 813, "ChangeOrder", "n-19.2", 1510),
    CRV_LABEL_VALUE("RETENTIONDET", 854, "Prior Retention:", 4875, "ARIP:PriorRetention", "n-19.2", 5646),
    {"RETENTIONDET", K::Line, "", "", 1927, 1010, 1010, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 1031, "Current Contract:", 729, "JCH:CurrentContract", "n-19.2", 1510),
    {"RETENTIONDET", K::Line, "", "", 0, 1229, 8000, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 1448, "Please Remit the Following Retained Amount:",
                    2938, "TotalAmt", "n$-19.2", 5656),
    {"RETENTIONDET", K::Box, "", "", 1792, 1938, 4604, 333},
    {"RETENTIONDET", K::Label, "Final Retention Billing", "", 3354, 2010},
    {"?FOOTER", K::Text, "ARIP:Memo", "", 958, 250, 5021, 750},
    // Within the stock's total cell, right of its rule.
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 7140, 740, 930, 0, Right},
};

// As on ARP9050 the area takes the whole sheet, because the header and the summary together need
// 3000 + 2800 = 5800 and the footer starts at 5313. With RETENTIONDET the sum is 3000 + 2458 =
// 5458, also past the footer's top. The left edge of 250 is what lines the data up with the
// stock's cells; the footer band repeats it as its own x, so the two have to be changed together.
const LayoutTable progress9040Layout{8500, 7000, {250, 0, 8500, 7000}, progress9040Bands, progress9040Controls};

// One list serves both progress formats, as each prints TotalAmt in the summary, in the retention
// request and in the footer. ARP66L has only the first two, since its footer shows no total. A
// layout that gains or loses a TotalAmt row needs its list changed with it. The same name in the
// other source file doesn't clash, as both stand in unnamed namespaces.
constexpr const char* kTotals[] = {"INVOICEDET", "RETENTIONDET", "?FOOTER"};

// Sets only the options in which this stationery departs from the defaults of TradeDef. The job's
// title style, the telephone captions and the ship-to text are left alone, unlike in trade66L:
// this layout has no ship-to rows, and it prints the telephone and fax without caption labels of
// its own.
TradeDef trade9050() {
  TradeDef d{{"ART9050", false, true, "Export This Invoice"}, &trade9050Layout, kTradeHeader, kTradeItem,
             kTradeText, kTradeFooter};
  // The total's row uses the plain picture "n-19.2", the same as the subtotal and tax above it, so
  // the figures of the column look alike. Changing this flag alone leaves that picture as it is.
  d.currencyTotal = false;
  // The control table has no IMAGE1 row: the stock carries the company as text, through COMPANY,
  // so there is no place for a picture to go.
  d.logo = false;
  return d;
}
// The finished definition is constant and shared by every run of the format, so whatever differs
// between two invoices has to come from elsewhere. Like its counterpart for ART66L, it is filled
// by a function call at program start.
const TradeDef kTrade9050 = trade9050();

// The flag before kTotals is true here and false for ARP66L, and the one after it, which ARP66L
// leaves at its default, is set to false. Both are matched by position alone, so compare them with
// the declaration of ProgressDef before adding or moving a value. This is the one format of the
// group whose export caption says "Report" and not "Invoice".
const ProgressDef kProgress9050{{"ARP9050", true, true, "Export This Report"}, &progress9050Layout,
                                kBillingHeaderInvoice, kProgressLines, kRetentionLines, kClosingLines,
                                true, 24, true, kTotals, false};
// Differs from the definition above only in its name, its export caption and its layout. The
// header, line, retention and closing lists are the same, so a change to one of those shared lists
// reaches both formats, and each value it supplies needs a row in both control tables to be seen.
const ProgressDef kProgress9040{{"ARP9040", true, true, "Export This Invoice"}, &progress9040Layout,
                                kBillingHeaderInvoice, kProgressLines, kRetentionLines, kClosingLines,
                                true, 24, true, kTotals, false};

}  // namespace

// Takes the trade path, with item lines that can run over several pages, where the two below print
// a contract summary.
void ART9050() { RunTrade(kTrade9050); }
// Shares RunProgress with ARP9040 and ARP66L, so a change in behaviour meant for this format alone
// belongs in its definition, not in the call.
void ARP9050() { RunProgress(kProgress9050); }
// There is no trade format for 9040 in this group; the stock it draws still follows the trade one
// in where the title, the number and the addresses stand.
void ARP9040() { RunProgress(kProgress9040); }

}  // namespace crv::ar
