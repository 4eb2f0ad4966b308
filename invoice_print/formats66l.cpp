// The "Blank Page" formats: plain paper, a letterhead with the logo or the company block,
// labelled heading fields and either the lines with their totals or the contract summary.
#include "invoice_print/formatexports.h"
#include "invoice_print/formatkinds.h"
#include "invoice_print/formats.h"

namespace crv::ar {

namespace {

using namespace invprint;

// A bold heading caption, right-aligned in a box W wide, so captions of different lengths end
// level just before their values. "Invoice Date:" starts at 4406 and is 1042 wide, so it ends at
// 5448, 73 short of its value at 5521. "Invoice #:" starts at 4448 and ends at 5490, again 73
// short of 5563. To move a caption, keep X + W fixed in relation to its value's X.
#define HCAP(TEXT, X, Y, W) {"?HEADER", K::Label, TEXT, "", X, Y, W, 0, Right | Bold}

// Positions and sizes are in thousandths of an inch: 8500 is the 8.5 inch width of the sheet. The
// controls also name INVOICEDET, SPACE and TEXTLINE, and those bands come from
// CRV_TRADE_DETAIL_BANDS. The footer is fixed at 8750 and ends at 8750 + 1698 = 10448, so it stays
// at the foot of the page however few lines are above it. INVOICEFTR and NOTE both end the page
// and restart its numbering, since either can be the last band of an invoice.
const BandRow tradeBands[] = {
    {"?HEADER", BandKind::Header, 0, 0, 8500, 4042},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 8750, 8500, 1698, PageAfter | RestartNumbering},
    {"NOTE", BandKind::Fixed, 0, 0, 8500, 9771, PageAfter | RestartNumbering},
};

// Each control's position counts from its own band, so a footer row at 1042 lands at 8750 + 1042 =
// 9792 on the page. The detail columns depend on their right edges: Quantity ends at 300 + 800 =
// 1100, before Item ID at 1156, and Unit Price at 4979 + 1400 = 6379, before Unit Name at 6510.
// Amount ends at 6750 + 1450 = 8200, the edge the footer's figures from Subtotal to Retention
// share, so the column adds up visibly. TextFlag is printed in white and leaves no mark on plain
// paper. The memo ends at 5510, before the captions at 5583.
const ControlRow tradeControls[] = {
    {"?HEADER", K::Label, "INVOICE", "", 5396, 448, 0, 0, Bold, 36},
    {"?HEADER", K::Image, "IMAGE1", "", 500, 865, 650, 850},
    {"?HEADER", K::Field, "CoName", "s50", 1250, 875, 0, 0, Bold},
    {"?HEADER", K::Field, "CoLine1", "s50", 1250, 1042},
    {"?HEADER", K::Field, "CoLine2", "s50", 1250, 1198},
    {"?HEADER", K::Field, "CoLine3", "s50", 1250, 1354},
    {"?HEADER", K::Field, "CoLine4", "s50", 1250, 1510},
    {"?HEADER", K::Field, "CoLine5", "s50", 1250, 1667},
    {"?HEADER", K::Field, "CoLine6", "s50", 1250, 1823},
    {"?HEADER", K::Field, "CoLine7", "s50", 1250, 1979},
    HCAP("Invoice #:", 4448, 1042, 1042),
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 5563, 1042},
    HCAP("Invoice Date:", 4406, 1198, 1042),
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 5521, 1198},
    HCAP("Due Date:", 4406, 1354, 1042),
    {"?HEADER", K::Field, "ARIP:DueDate", "d1", 5521, 1354},
    HCAP("Terms:", 4406, 1510, 1042),
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 5521, 1510},
    {"?HEADER", K::Field, "ARIP:Description", "s200", 5521, 1667, 2580, 0, Shorten},
    {"?HEADER", K::Field, "JobNumberPrompt", "s10", 4406, 1823, 1042, 0, Right | Bold},
    // Two lines at most, the second ending in "…" when the job's name runs on.
    {"?HEADER", K::Text, "JobTitle", "", 5521, 1823, 2594, 344, Shorten},
    HCAP("Cust Phone:", 4406, 2135, 1042),
    {"?HEADER", K::Field, "MOD:InvoicePhone", "s52", 5521, 2135},
    HCAP("Cust Fax:", 4406, 2292, 1042),
    {"?HEADER", K::Field, "MOD:InvoiceFax", "s30", 5521, 2292},
    HCAP("Your PO #:", 6260, 1042, 917),
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s15", 7292, 1042},
    HCAP("Customer #:", 6260, 1198, 917),
    {"?HEADER", K::Field, "ARIP:CustomerID", "n_8", 7292, 1198},
    // Wider to the left than its neighbours: the longest caption of the column.
    HCAP("Work Order #:", 6177, 1354, 1000),
    {"?HEADER", K::Field, "ARIP:WorkOrder", "s15", 7292, 1354},
    {"?HEADER", K::Label, "Sold To:", "", 531, 2573, 0, 0, Bold},
    // Ends before "SHIP TO:".
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 1250, 2573, 2940, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 1250, 2719, 2940, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 1250, 2875, 2940, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 1250, 3031, 2940, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine5", "s50", 1250, 3187, 2940, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine6", "s50", 1250, 3344, 2940, 0, Shorten},
    {"?HEADER", K::Field, "ShipToText", "s10", 4271, 2573, 0, 0, Bold},
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 5146, 2573},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 5146, 2719},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 5146, 2875},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 5146, 3031},
    {"?HEADER", K::Field, "ARIP:ShipTo5", "s50", 5146, 3187},
    {"?HEADER", K::Field, "ARIP:ShipTo6", "s53", 5146, 3333},
    {"?HEADER", K::Label, "Page", "", 7229, 3448},
    {"?HEADER", K::PageNo, "", "n4", 7470, 3448, 250, 200},
    // "of" and the count as one text: the count placed on its own would overprint "of".
    {"?HEADER", K::Label, "of ?PP?", "", 7760, 3448},
    // The rules run a quarter inch in from each side, where a printer reaches.
    {"?HEADER", K::Line, "", "", 250, 3740, 8000, 0},
    {"?HEADER", K::Line, "", "", 250, 3927, 8000, 0},
    {"?HEADER", K::Label, "Quantity", "", 490, 3760, 0, 0, Bold},
    {"?HEADER", K::Label, "Item ID", "", 1156, 3760, 0, 0, Bold},
    {"?HEADER", K::Label, "Description", "", 2698, 3760, 0, 0, Bold},
    {"?HEADER", K::Label, "Unit Price", "", 5771, 3760, 0, 0, Bold},
    {"?HEADER", K::Label, "Unit Name", "", 6510, 3760, 0, 0, Bold},
    {"?HEADER", K::Label, "Amount", "", 7646, 3760, 0, 0, Bold},
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2", 300, 0, 800, 0, Right},
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s14", 1156, 0},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 2698, 0, 2604, 0},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.4", 4979, 0, 1400, 0, Right},
    {"INVOICEDET", K::Field, "ARDP:UnitName", "s8", 6510, 0},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2b", 6750, 0, 1450, 0, Right},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1271, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 2698, 10, 2604, 0},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 531, 31, 4979, 604},
    {"INVOICEFTR", K::Label, "Subtotal:", "", 5583, 0, 1094, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2", 6750, 0, 1450, 0, Right},
    {"INVOICEFTR", K::Label, "Tax:", "", 5583, 167, 1094, 0, Right},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2", 6750, 167, 1450, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s10", 6750, 167, 1450, 0, Right},
    {"INVOICEFTR", K::Label, "Other:", "", 5583, 333, 1094, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2", 6750, 333, 1450, 0, Right},
    {"INVOICEFTR", K::Label, "Shipping:", "", 5583, 521, 1094, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2", 6750, 521, 1450, 0, Right},
    {"INVOICEFTR", K::Field, "SubRetention", "s24", 4990, 708, 1688, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6750, 708, 1450, 0, Right},
    {"INVOICEFTR", K::Field, "Message1", "s27", 1135, 729},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n19.2B", 2823, 729},
    {"INVOICEFTR", K::Field, "Message2", "s19", 1719, 927},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 3677, 927},
    {"INVOICEFTR", K::Field, "TotalPrompt", "s20", 5583, 1042, 1094, 0, Right | Bold},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6760, 1042, 1450, 0, Right | Bold},
    // The thanks above the closing rule, the copy's name and the footer message under it.
    {"INVOICEFTR", K::Label, "Thank You", "", 3458, 1095, 0, 0, 0, 20},
    {"INVOICEFTR", K::Line, "", "", 250, 1440, 8000, 0},
    {"INVOICEFTR", K::Field, "ARIP:CopyLabel", "s20", 0, 1460, 3406},
    {"INVOICEFTR", K::Field, "REPORTFOOTERMESSAGE", "s100", 5740, 1480, 2479, 0, 0, 6},
    {"NOTE", K::Image, "NOTEIMAGE", "~PostIt.jpg", 250, 6698, 3062, 2635},
    {"NOTE", K::Text, "NQBody", "", 396, 6844, 2771, 2333, Navy},
};

// The inner rectangle is where the detail bands flow. It starts at 4042, the header's height, and
// ends at 4042 + 4698 = 8740, 10 above the fixed footer. A change to the header's height or the
// footer's position has to be carried into these numbers, or lines would print over one or the
// other.
const LayoutTable tradeLayout{8500, 11000, {0, 4042, 8500, 4698}, tradeBands, tradeControls};

// A plain caption with no width, so it starts at X and isn't aligned to a right edge.
#define DCAP(BAND, TEXT, X, Y) {BAND, K::Label, TEXT, "", X, Y}
// A bare amount for places where the caption is a separate row or a percentage stands between the
// two. It takes X before Y, while SUM takes Y first; a swapped pair still compiles and only shows
// on paper.
#define AMT(BAND, VALUE, X, Y) {BAND, K::Field, VALUE, "n-19.2", X, Y}
// One line of the billing calculation. Every caption shares the box from 4969 to 4969 + 1813 =
// 6782 and every amount starts at 6719, so only the height differs from line to line. The
// percentage line calls CRV_RIGHT_VALUE directly because its value is text and stands at 7260. The
// amount due is written out as two rows because it is bold.
#define SUM(Y, CAPTION, VALUE) CRV_RIGHT_VALUE("INVOICEDET", Y, CAPTION, 4969, 1813, 0, VALUE, "n-19.2", 6719)

// The header and one of the two detail bands fit above the footer at 9750: 4750 + 4010 = 8760 with
// INVOICEDET, 4750 + 4906 = 9656 with RETENTIONDET. The second leaves only 94 to spare, so making
// the header any taller than that pushes the retention page past the area. Both detail bands end
// the page.
const BandRow progressBands[] = {
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 4750},
    {"INVOICEDET", BandKind::Detail, 0, 0, 8219, 4010, PageAfter},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8219, 4906, PageAfter},
    {"?FOOTER", BandKind::Footer, 0, 9750, 8500, 1000},
};

// INVOICEDET and RETENTIONDET each carry their own copy of the contract block, with slightly
// different positions, so a change to one has to be repeated in the other. The job's name is held
// tight: 2271 + 262 = 2533, and the job number follows at 2542. The note's picture and text start
// out Hidden inside the detail bands, where the trade layout has a separate NOTE band. In
// INVOICEDET the picture ends at 1021 + 2885 = 3906, within the band's 4010, and its right edge at
// 3927 stays left of the calculation's captions at 4969.
const ControlRow progressControls[] = {
    {"INVOICEHDR", K::Image, "IMAGE1", "", 500, 844, 646, 854},
    {"INVOICEHDR", K::Label, "BILLING", "", 5396, 550, 0, 0, Bold, 36},
    {"INVOICEHDR", K::Field, "CoName", "s50", 1250, 854, 0, 0, Bold},
    {"INVOICEHDR", K::Field, "CoLine1", "s50", 1250, 1010},
    {"INVOICEHDR", K::Field, "CoLine2", "s50", 1250, 1167},
    {"INVOICEHDR", K::Field, "CoLine3", "s50", 1250, 1323},
    {"INVOICEHDR", K::Field, "CoLine4", "s50", 1250, 1479},
    {"INVOICEHDR", K::Field, "CoLine5", "s50", 1250, 1635},
    {"INVOICEHDR", K::Field, "CoLine6", "s50", 1250, 1792},
    {"INVOICEHDR", K::Field, "CoLine7", "s50", 1250, 1948},
    CRV_LABEL_VALUE("INVOICEHDR", 1458, "Billing #:", 5052, "ARIP:InvoiceNo", "s15", 5917),
    CRV_LABEL_VALUE("INVOICEHDR", 1729, "Billing Date:", 5052, "ARIP:InvoiceDate", "d1", 5917),
    CRV_LABEL_VALUE("INVOICEHDR", 2000, "Due Date:", 5052, "ARIP:DueDate", "d1", 5917),
    // The longest name whole on two smaller lines within the printer's reach, above the
    // job's number; a wider one ends in "…".
    {"INVOICEHDR", K::Label, "Job Name:", "", 5052, 2271},
    {"INVOICEHDR", K::Text, "JCH:JobName", "", 5917, 2271, 2300, 262, Shorten, 8},
    CRV_LABEL_VALUE("INVOICEHDR", 2542, "Our Job #:", 5052, "JCH:JobID", "s10", 5917),
    CRV_LABEL_VALUE("INVOICEHDR", 2813, "Contract #:", 5052, "JCH:ContractNo", "s25", 5917),
    {"INVOICEHDR", K::Label, "Description:", "", 5052, 3083},
    {"INVOICEHDR", K::Field, "ARIP:Description", "s200", 5917, 3083, 2300, 0, Shorten},
    // The billed customer's lines end before the captions of the job's column.
    {"INVOICEHDR", K::Label, "Sold To:", "", 521, 2552},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 1250, 2552, 3720, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 1250, 2708, 3720, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 1250, 2865, 3720, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 1250, 3021, 3720, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine5", "s50", 1250, 3177, 3720, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine6", "s50", 1250, 3333, 3720, 0, Shorten},
    CRV_LABEL_VALUE("INVOICEHDR", 3531, "Terms:", 521, "ARIP:Terms", "s20", 1396),
    CRV_LABEL_VALUE("INVOICEHDR", 3719, "PO Number:", 521, "ARIP:PurchaseOrderID", "s15", 1396),
    CRV_LABEL_VALUE("INVOICEHDR", 3531, "Customer Phone:", 4219, "MOD:InvoicePhone", "s52", 5344),
    CRV_LABEL_VALUE("INVOICEHDR", 3719, "Customer Fax:", 4219, "MOD:InvoiceFax", "s30", 5344),
    {"INVOICEDET", K::Field, "JobTitle", "s100", 208, 0, 7760, 0, Centre | Bold | Shorten},
    {"INVOICEDET", K::Line, "", "", 250, 219, 7969, 0},
    CRV_LABEL_VALUE("INVOICEDET", 260, "Original Contract:", 417, "JCH:OriginalContract", "n-19.2", 1281),
    CRV_LABEL_VALUE("INVOICEDET", 438, "Change Orders:", 510, "ChangeOrder", "n-19.2", 1281),
    // Under the change orders' figure, clear of its caption.
    {"INVOICEDET", K::Line, "", "", 1790, 604, 660, 0},
    CRV_LABEL_VALUE("INVOICEDET", 615, "Current Contract:", 438, "JCH:CurrentContract", "n-19.2", 1281),
    CRV_LABEL_VALUE("INVOICEDET", 260, "Prior Billings:", 5240, "PriorBillingsPercent", "s9", 6135),
    AMT("INVOICEDET", "ARIP:PriorBillings", 6719, 260),
    CRV_LABEL_VALUE("INVOICEDET", 438, "Prior Retention:", 5083, "PriorRetentionPer", "s9", 6135),
    AMT("INVOICEDET", "ARIP:PriorRetention", 6719, 438),
    {"INVOICEDET", K::Line, "", "", 250, 854, 7969, 0},
    SUM(938, "Current Contract:", "JCH:CurrentContract"),
    CRV_RIGHT_VALUE("INVOICEDET", 1135, "Current % Complete:", 4969, 1813, 0, "CurrentPercentComplete", "s12", 7260),
    {"INVOICEDET", K::Line, "", "", 6937, 1292, 1281, 0},
    SUM(1333, "Current Total Billing:", "ARIP:CurrentTotalBilling"),
    SUM(1531, "Less: Prior Billings:", "ARIP:PriorBillings"),
    {"INVOICEDET", K::Line, "", "", 6937, 1677, 1281, 0},
    SUM(1729, "Gross Amount This Invoice:", "ARIP:GrossAmountThisInvoice"),
    {"INVOICEDET", K::Field, "SubRetention", "s24", 4698, 1927, 2083, 0, Right},
    AMT("INVOICEDET", "ARIP:Retention", 6719, 1927),
    {"INVOICEDET", K::Line, "", "", 6937, 2073, 1281, 0},
    {"INVOICEDET", K::Label, "Amount Due This Invoice:", "", 4969, 2125, 1813, 0, Right | Bold},
    {"INVOICEDET", K::Field, "TotalAmt", "n$-19.2", 6719, 2125, 0, 0, Bold},
    {"INVOICEDET", K::Image, "NOTEIMAGE", "~PostIt.jpg", 531, 1021, 3396, 2885, Hidden},
    {"INVOICEDET", K::Text, "NQBody", "", 802, 1281, 2771, 2333, Navy | Hidden},
    {"RETENTIONDET", K::Field, "JobTitle", "s100", 260, 0, 7760, 0, Centre | Bold | Shorten},
    {"RETENTIONDET", K::Line, "", "", 250, 219, 7969, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 260, "Original Contract:", 417, "JCH:OriginalContract", "n-19.2", 1281),
    CRV_LABEL_VALUE("RETENTIONDET", 438, "Change Orders:", 510, "ChangeOrder", "n-19.2", 1281),
    {"RETENTIONDET", K::Line, "", "", 1790, 594, 660, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 615, "Current Contract:", 438, "JCH:CurrentContract", "n-19.2", 1281),
    CRV_LABEL_VALUE("RETENTIONDET", 260, "Prior Billings:", 5979, "ARIP:PriorBillings", "n-19.2", 6719),
    CRV_LABEL_VALUE("RETENTIONDET", 438, "Prior Retention:", 5844, "ARIP:PriorRetention", "n-19.2", 6719),
    {"RETENTIONDET", K::Line, "", "", 250, 823, 7969, 0},
    DCAP("RETENTIONDET", "Please Remit the Following Retained Amount:", 4052, 1031),
    {"RETENTIONDET", K::Field, "TotalAmt", "n$-19.2", 6729, 1031, 0, 0, Bold},
    {"RETENTIONDET", K::Box, "", "", 1792, 1552, 4604, 333},
    {"RETENTIONDET", K::Label, "Final Retention Billing", "", 3354, 1625, 0, 0, Bold},
    {"RETENTIONDET", K::Image, "NOTEIMAGE", "~PostIt.jpg", 677, 2000, 3031, 2667, Hidden},
    {"RETENTIONDET", K::Text, "NQBody", "", 802, 2177, 2771, 2333, Navy | Hidden},
    {"?FOOTER", K::Text, "ARIP:Memo", "", 510, 31, 4958, 500},
    {"?FOOTER", K::Field, "ARIP:CopyLabel", "s20", 510, 542, 2385},
    {"?FOOTER", K::Field, "REPORTFOOTERMESSAGE", "s100", 4521, 542, 3677, 0, 0, 6},
};

// The header is a detail band here, so the area starts at the top of the sheet instead of below a
// header. It ends at 9750, exactly where the footer band begins.
const LayoutTable progressLayout{8500, 11000, {0, 0, 8500, 9750}, progressBands, progressControls};

// The bands that hold a TotalAmt row. The footer of this layout has none and is left out; keep the
// list in step with the control table.
constexpr const char* kTotals[] = {"INVOICEDET", "RETENTIONDET"};

// Builds the definition in two steps: the leading members are set by position, then the options
// that differ are set by name, and the remaining members keep the defaults of TradeDef. The layout
// is held by address, which stays valid because tradeLayout lives as long as the program.
TradeDef trade66L() {
  TradeDef d{{"ART66L", false, true, "Export This Invoice"}, &tradeLayout, kTradeHeader, kTradeItem, kTradeText,
             kTradeFooter};
  d.job = JobTitleStyle::Parenthesised;
  // The heading prints its own "Cust Phone:" and "Cust Fax:" captions beside the two values, so
  // captions inside the values would appear twice.
  d.phoneCaptions = false;
  // Goes with the ShipToText row at 4271, which captions the ship-to address; that caption is a
  // field, not a fixed label like "Sold To:".
  d.shipToText = true;
  // The dollar sign of the total comes from the picture of its row, "n$-19.2". Look at that row
  // together with this flag before changing how the total looks.
  d.currencyTotal = false;
  return d;
}
// Filled by a function call at program start, so code that runs during the start-up of another
// source file can't count on it being ready.
const TradeDef kTrade66L = trade66L();
// The values are matched to members by position, so a member added in the middle of ProgressDef
// would shift those after it, and some would still compile. kBillingHeaderBilling suits a layout
// titled "BILLING"; the 9050 and 9040 formats pass kBillingHeaderInvoice. Members after kTotals
// keep their defaults.
const ProgressDef kProgress66L{{"ARP66L", true, true, "Export This Invoice"}, &progressLayout, kBillingHeaderBilling,
                               kProgressLines, kRetentionLines, kClosingLines, true, 24, false, kTotals};

}  // namespace

// Holds no state of its own: all that sets this format apart is in the definition it passes on.
void ART66L() { RunTrade(kTrade66L); }
void ARP66L() { RunProgress(kProgress66L); }

}  // namespace crv::ar
