// The formats that print onto the pre-printed invoice stock "13006", "13405" and "9040": the
// data lands in the stock's boxes; for "&Preview" the stock itself is drawn behind it.
#include "invoice_print/formatexports.h"
#include "invoice_print/formatkinds.h"
#include "invoice_print/formats.h"

namespace crv::ar {

namespace {

using namespace invprint;

// Marks a row as part of the stock itself. The flag has to be given row by row, because the
// "?FORM" band also holds rows that are not stock: the report footer message and, on the progress
// billings, the note's picture and text stand in that band without it.
constexpr unsigned F = Form;

// A bold caption in size 8 for the "13006" stock. X and Y are thousandths of an inch from the
// corner of the form band, not of the page: that band stands at 250, 250, so CAP8("TOTAL", 5771,
// 9552) lands at 6021, 9802 on the page. The zero width and height leave the caption without a box
// of its own.
#define CAP8(TEXT, X, Y) {"?FORM", K::Label, TEXT, "", X, Y, 0, 0, F | Bold, 8}
// A bold blue caption in size 7 for the "13405" stock. Its form band starts at 0, 0, so here the
// coordinates are those of the page. Under most of the bars the caption stands 73 below the bar's
// top, as with the bar at 3635 and its caption at 3708.
#define BLUECAP(TEXT, X, Y) {"?FORM", K::Label, TEXT, "", X, Y, 0, 0, F | Bold | Blue, 7}
// A caption bar with a fixed height of 60; just its width varies. A bar at 3635 therefore ends at
// 3695, which leaves 13 before the caption at 3708. A greater height would run the bar into the
// captions beneath it.
#define BLUEBAR(X, Y, W) {"?FORM", K::Bar, "", "", X, Y, W, 60, F | Blue}
// A rule given by its start and its extent, not by two end points. One of the two extents is zero:
// FLINE(5938, 1166, 0, 370) runs straight down from 1166 to 1536, and FLINE(167, 2458, 8166, 0)
// runs across from 167 to 8333.
#define FLINE(X, Y, W, H) {"?FORM", K::Line, "", "", X, Y, W, H, F}
// An outlined box given by its top left corner, width and height. Neighbouring boxes on the
// "13006" stock overlap by 10 so that their edges meet: the caption row's box at 3312 with height
// 177 ends at 3489, and the box under it starts at 3479.
#define FBOX(X, Y, W, H) {"?FORM", K::Box, "", "", X, Y, W, H, F}
// The logo and the company's name and seven lines, a sixth of an inch apart, as rows for a control
// table. The last row has no comma after it, so the macro is used like a single row and the caller
// writes the comma. The seventh line's place is the one parameter, as one progress billing sets it
// at 1854 and the other tables at 1843. On "13006" the whole block lands a quarter inch further
// right and down than on "13405", because of where the form band starts.
#define COMPANY_BLOCK(LINE7_Y)                                                                     \
  {"?FORM", K::Image, "IMAGE1", "", 385, 635, 646, 854, F},                                        \
      {"?FORM", K::Field, "CoName", "s50", 1135, 677, 0, 0, F | Bold},                             \
      {"?FORM", K::Field, "CoLine1", "s50", 1135, 844, 0, 0, F},                                   \
      {"?FORM", K::Field, "CoLine2", "s50", 1135, 1010, 0, 0, F},                                  \
      {"?FORM", K::Field, "CoLine3", "s50", 1135, 1177, 0, 0, F},                                  \
      {"?FORM", K::Field, "CoLine4", "s50", 1135, 1344, 0, 0, F},                                  \
      {"?FORM", K::Field, "CoLine5", "s50", 1135, 1510, 0, 0, F},                                  \
      {"?FORM", K::Field, "CoLine6", "s50", 1135, 1677, 2500, 198, F},                             \
      {"?FORM", K::Field, "CoLine7", "s50", 1135, LINE7_Y, 2500, 198, F}

// The blue caption bars and rules of the "13405" stock. The sides of the invoice number's and
// date's boxes stop short of the job line printed under them.
#define STOCK13405_RULES                                                                              \
  FBOX(6698, 4521, 1573, 4500), FBOX(6688, 9740, 1573, 438), BLUEBAR(4917, 1167, 900),                \
      BLUEBAR(5938, 1167, 900), BLUEBAR(385, 1854, 2100), BLUEBAR(240, 3635, 1900), BLUEBAR(2219, 3635, 1570), \
      BLUEBAR(3875, 3635, 1570), BLUEBAR(5521, 3635, 2750), BLUEBAR(240, 4083, 2550), BLUEBAR(2875, 4083, 5400), \
      BLUEBAR(240, 4521, 1300), BLUEBAR(1615, 4521, 5000), BLUEBAR(6688, 4521, 1570), BLUEBAR(6688, 9740, 1570), \
      BLUEBAR(240, 9073, 900), FLINE(5938, 1166, 0, 370), FLINE(4917, 1166, 0, 370), FLINE(2219, 3635, 0, 400), \
      FLINE(1615, 4521, 0, 4500), FLINE(241, 4521, 0, 4500), FLINE(6688, 9739, 0, 438), FLINE(241, 9073, 0, 400), \
      FLINE(6688, 4521, 0, 4500), FLINE(2875, 4083, 0, 400), FLINE(241, 4083, 0, 400), FLINE(3875, 3635, 0, 400), \
      FLINE(5521, 3635, 0, 400), FLINE(241, 3635, 0, 400), FLINE(386, 1854, 0, 400),                  \
      BLUECAP("Invoice No.", 4969, 1240), BLUECAP("Invoice Date", 6021, 1240), BLUECAP("Sold", 427, 1938), \
      BLUECAP("To", 427, 2052), BLUECAP("Purchase Order Number", 313, 3708), BLUECAP("Date Ordered", 2292, 3708), \
      BLUECAP("Payment Date", 3948, 3708), BLUECAP("Salesperson", 5594, 3708), BLUECAP("Terms", 313, 4156), \
      BLUECAP("Notes", 2948, 4156), BLUECAP("Message", 313, 9146)

// ---- ART13006 -----------------------------------------------------------------------------

const BandRow t13006Bands[] = {
    {"?FORM", BandKind::Form, 250, 250, 8000, 10500},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 4500},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 8750, 8500, 1500, PageAfter | RestartNumbering},
    {"NOTE", BandKind::Fixed, 0, 0, 8500, 9010, PageAfter | RestartNumbering},
};

// Each row is placed relative to its own band, so data and stock line up after the bands' offsets
// are added. The customer number at 3823 in the header band, which starts at 0, falls in the
// form's box at 3479, because that box runs from 3729 to 4042 on the page. The total does the
// same: 8750 + 1063 = 9813, inside the box from 9687 to 10041. Moving a band therefore means
// checking its rows against the form. The note's text lies within its picture and follows it in
// the table, so that it prints over the picture.
const ControlRow t13006Controls[] = {
    {"?FORM", K::Label, "INVOICE", "", 4958, 63, 0, 0, F | Bold, 36},
    COMPANY_BLOCK(1843),
    CAP8("Invoice Date:", 5156, 615), CAP8("SOLD", 125, 2115), CAP8("TO:", 125, 2260), CAP8("PAGE", 6844, 3354),
    CAP8("PURCHASE ORDER", 2083, 3354), CAP8("CUSTOMER ID", 344, 3354), CAP8("PAYMENT TERMS", 4563, 3354),
    CAP8("TOTAL", 5771, 9552), CAP8("QUANTITY", 125, 3937), CAP8("ITEM NUMBER", 1417, 3937),
    CAP8("DESCRIPTION", 3750, 3937), CAP8("UNIT PRICE", 5667, 3937), CAP8("EXTENSION", 6917, 3937),
    FBOX(0, 3479, 8000, 313), FBOX(0, 3312, 8000, 177), FLINE(3948, 3312, 0, 479), FLINE(6167, 3312, 0, 479),
    FLINE(1292, 3312, 0, 479), FBOX(0, 4083, 8000, 4417), FBOX(5500, 9437, 2500, 354), FBOX(0, 3916, 8000, 177),
    FLINE(1083, 3927, 0, 4552), FLINE(2594, 3927, 0, 4562), FLINE(5500, 3927, 0, 5531), FLINE(6687, 3927, 0, 5830),
    FLINE(7990, 3906, 0, 5830),
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", -10, 8510, 2604, 0, Bold, 6},
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 6260, 854},
    {"?HEADER", K::Label, "Invoice #:", "", 5615, 1042},
    // The job on two lines (the column is too narrow for a long job's name on one), the
    // description, the customer's telephone and fax one line each, all within the printer's
    // reach.
    {"?HEADER", K::Field, "MOD:InvoicePhone", "s52", 5615, 1750},
    {"?HEADER", K::Field, "MOD:InvoiceFax", "s30", 5615, 1917},
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 6260, 1042},
    {"?HEADER", K::Text, "JobTitle", "", 5615, 1250, 2600, 334, Shorten},
    {"?HEADER", K::Field, "ARIP:Description", "s200", 5615, 1583, 2600, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 5521, 2208},
    {"?HEADER", K::Field, "ShipToText", "s10", 4885, 2208},
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 1385, 2208, 3420, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 1385, 2406, 3420, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 5521, 2406},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 1385, 2604, 3420, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 5521, 2604},
    {"?HEADER", K::Field, "ARIP:AddressLine6", "s50", 1385, 3198, 2500, 198, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine5", "s50", 1385, 3000, 2500, 198, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 1385, 2802, 3420, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo6", "s53", 5531, 3198, 2500, 198},
    {"?HEADER", K::Field, "ARIP:ShipTo5", "s50", 5521, 3000, 2500, 198},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 5521, 2802},
    {"?HEADER", K::PageNo, "", "n4", 7438, 3823, 208, 208},
    // "of" and the count as one text: the count placed on its own would overprint "of".
    {"?HEADER", K::Label, "of ?PP?", "", 7698, 3823},
    {"?HEADER", K::Field, "ARIP:CustomerID", "n_8", 708, 3823},
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s15", 2125, 3823},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 4281, 3823},
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2", -354, 0},
    // The item right of its column's rule (1333).
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s15", 1400, 0},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.4", 5385, 0},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2", 6625, 0},
    // The description wraps within its column, ending short of the column's rule (5750 on the
    // page, the stock drawn 250 in).
    {"INVOICEDET", K::Text, "ARDP:Description", "", 2990, 0, 2700, 0},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1271, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 2990, 10, 2700, 0},
    // One row a line, each figure beside its caption; the retention row prints only with a
    // retention, whose caption comes with it.
    {"INVOICEFTR", K::Label, "Subtotal:", "", 5021, 0, 1813, 0},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2", 6625, 0},
    // The memo ends short of the retention's caption, which ends left of the column's rule.
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 490, 125, 3700, 688},
    {"INVOICEFTR", K::Label, "Shipping:", "", 5021, 167, 1813, 0},
    {"INVOICEFTR", K::Label, "Tax:", "", 5021, 334, 1813, 0},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2", 6625, 167},
    {"INVOICEFTR", K::Label, "Other:", "", 5021, 501, 1813, 0},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2", 6625, 334},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2", 6625, 501},
    {"INVOICEFTR", K::Field, "SubRetention", "s25", 3800, 668, 1900, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6625, 668},
    // An exempt invoice's code stands where its tax would, ending where the figures end: in
    // the figures' column, clear of its rule.
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s19", 6625, 334, 0, 0, Right},
    {"INVOICEFTR", K::Field, "Message1", "s27", 1010, 1052},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n19.2B", 2854, 1063},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6635, 1063},
    {"INVOICEFTR", K::Field, "Message2", "s19", 1594, 1229},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 3708, 1229},
    {"NOTE", K::Image, "NOTEIMAGE", "~PostIt.jpg", 344, 5948, 3010, 2625},
    {"NOTE", K::Text, "NQBody", "", 531, 6125, 2562, 2260, Navy},
};

// The page is 8500 by 11000, and the body between header and totals starts at 4490 and is 4250
// high. It ends at 8740, just inside the bottom of the stock's column box (250 + 4083 + 4417 =
// 8750), which is also where the totals band starts. The body's height, the box and the band's top
// have to change together, or detail lines run into the totals.
const LayoutTable t13006Layout{8500, 11000, {0, 4490, 8500, 4250}, t13006Bands, t13006Controls};

// The lines above the items in the text export, where tabs part the columns and a name in braces
// stands for its value, with an optional letter after the colon for its format. Tab counts keep
// the columns aligned: the first address line reaches the fifth column with 1 + 2 + 1 tabs because
// the ship-to caption fills the fourth, while the lines below have no caption and need 1 + 3. The
// last caption line has five cells, and the item line given in art13006 has to keep the same five
// in the same order.
constexpr std::string_view kT13006Header[] = {
    "\t\tINVOICE",
    "",
    "{CoName}\t\t\t\tInvoice Date:\t{ARIP:InvoiceDate:d}",
    "{CoLine1}\t\t\t\tInvoice #:\t{ARIP:InvoiceNo}",
    "{CoLine2}\t\t\t\t{JobTitle}",
    "{CoLine3}\t\t\t\t{ARIP:Description}",
    "{CoLine4}\t\t\t\t{MOD:InvoiceFax}",
    "{CoLine5}",
    "{CoLine6}",
    "{CoLine7}",
    "",
    "Sold To:\t{ARIP:AddressLine1}\t\t{ShipToText}\t{ARIP:ShipTo1}",
    "\t{ARIP:AddressLine2}\t\t\t{ARIP:ShipTo2}",
    "\t{ARIP:AddressLine3}\t\t\t{ARIP:ShipTo3}",
    "\t{ARIP:AddressLine4}\t\t\t{ARIP:ShipTo4}",
    "",
    "",
    "Customer ID\tPurchase Order\t\tPayment Terms",
    "{ARIP:CustomerID:n}\t{ARIP:PurchaseOrderID}\t\t{ARIP:Terms}",
    "",
    "Quantity\tItem Number\tDescription\tUnit Price\tExtension",
    "",
};
// The lines after the items in the text export. Three tabs put each caption in the fourth column,
// under "Unit Price", and its figure in the fifth, under "Extension", so the totals continue the
// amounts' column. The last line reaches the same two columns by another count: the message and
// the expiry date take the first two cells, and two tabs then skip the third.
constexpr std::string_view kT13006Footer[] = {
    "",
    "{ARIP:Memo}",
    "\t\t\tSubtotal:\t{ARIP:PreTaxAmount:a}",
    "\t\t\tShipping:\t{ARIP:Freight:a}",
    "\t\t\tTax:\t{SalesTax:a}",
    "\t\t\tOther:\t{ARIP:MiscCharge:a}",
    "\t\t\t{SubRetention:p}\t{ARIP:Retention:a}",
    "{Message1}\t{ARIP:Discount:a}",
    "{Message2}\t{ARIP:DiscountExpires:d}\t\tTotal:\t{TotalAmt:a}",
};

// ---- ART13405 -----------------------------------------------------------------------------

const BandRow t13405Bands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 10500},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 4729},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 8802, 8500, 1698, PageAfter | RestartNumbering},
    {"NOTE", BandKind::Fixed, 0, 0, 8500, 8958, PageAfter | RestartNumbering},
};

// The form band starts at 0, 0, so form rows are placed directly on the page. The totals' captions
// belong to the form while their figures belong to the footer band at 8802, and the two must be
// kept in step by hand. The subtotal lands at 8802 + 261 = 9063 beside its caption at 9073, sales
// tax at 9230 beside 9240, other charges at 9397 beside 9407, shipping at 9564 beside 9574, and
// the total at 9906 beside 9906. On this stock other charges stand above shipping, the reverse of
// the order on "13006".
const ControlRow t13405Controls[] = {
    COMPANY_BLOCK(1843),
    {"?FORM", K::Label, "Invoice", "", 4792, 281, 0, 0, F | Bold | Times | Blue, 50},
    STOCK13405_RULES,
    BLUECAP("Reference", 313, 4594), BLUECAP("Description", 1688, 4594), BLUECAP("Amount", 6760, 4594),
    // A caption for every figure of the totals, each on its figure's row.
    {"?FORM", K::Label, "SubTotal", "", 5948, 9073, 688, 156, F | Bold | Blue | Right, 7},
    {"?FORM", K::Label, "Sales Tax", "", 5948, 9240, 688, 156, F | Bold | Blue | Right, 7},
    {"?FORM", K::Label, "Other", "", 5948, 9407, 688, 156, F | Bold | Blue | Right, 7},
    {"?FORM", K::Label, "Shipping", "", 5948, 9574, 688, 156, F | Bold | Blue | Right, 7},
    {"?FORM", K::Label, "TOTAL", "", 5948, 9906, 688, 156, F | Bold | Blue | Right, 7},
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 344, 10125, 2552, 0, Bold, 6},
    CRV_LABEL_VALUE("?HEADER", 1333, "Page", 7010, "ARIP:InvoiceDate", "d1", 6073),
    // The job on two lines within the printer's reach (a long job's name does not fit on
    // one), then the customer, the telephone and the fax, above the ship-to address.
    {"?HEADER", K::Text, "JobTitle", "", 5000, 1542, 3250, 334, Shorten},
    {"?HEADER", K::Label, "Customer:", "", 5000, 1896},
    {"?HEADER", K::Field, "MOD:InvoicePhone", "s52", 5000, 2073},
    {"?HEADER", K::Field, "MOD:InvoiceFax", "s30", 5000, 2250},
    {"?HEADER", K::Field, "ARIP:CustomerID", "n_8", 5667, 1896},
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 5000, 2448},
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 5000, 1333},
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 1385, 2115, 2615, 208, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 1385, 2281, 2615, 208, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 5000, 2625},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 1385, 2448, 2615, 208, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 5000, 2802},
    {"?HEADER", K::Field, "ARIP:AddressLine6", "s50", 1385, 2979, 2615, 208, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine5", "s50", 1385, 2802, 2615, 208, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 1385, 2625, 2615, 208, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo6", "s53", 5000, 3344, 2500, 198},
    {"?HEADER", K::Field, "ARIP:ShipTo5", "s50", 5000, 3156, 2500, 198},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 5000, 2979},
    {"?HEADER", K::Field, "ARIP:SalesRep", "s50", 5562, 3823, 2458, 198},
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s15", 781, 3823},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 594, 4250},
    {"?HEADER", K::Field, "ARIP:Description", "s200", 3438, 4250, 4750, 0, Shorten},
    {"?HEADER", K::PageNo, "", "n4", 7292, 1333, 208, 208},
    // "of" and the count as one text: the count placed on its own would overprint "of".
    {"?HEADER", K::Label, "of ?PP?", "", 7552, 1333},
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s15", 292, 0},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2b", 6542, 0},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 1719, 0, 4833, 0},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1271, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 1719, 10, 4833, 0},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6542, 42},
    {"INVOICEFTR", K::Field, "SubRetention", "s25", 4635, 42},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2", 6542, 261},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 490, 469, 4125, 604},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2", 6542, 428},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2", 6542, 762},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2", 6542, 595},
    {"INVOICEFTR", K::Field, "Message1", "s27", 1208, 1104},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n19.2B", 2823, 1104},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6552, 1104},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 3677, 1250, 594, 0},
    // Where the tax's figure would end, clear of the caption "Sales Tax" before it.
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s19", 6542, 428, 0, 0, Right},
    {"INVOICEFTR", K::Field, "Message2", "s19", 1792, 1250},
    {"NOTE", K::Image, "NOTEIMAGE", "~PostIt.jpg", 1792, 6240, 3135, 2698},
    {"NOTE", K::Text, "NQBody", "", 1959, 6406, 2771, 2333, Navy},
};

// The body starts at 4729, exactly where the header band ends, so a taller header needs the body's
// top moved by the same amount.
const LayoutTable t13405Layout{8500, 11000, {0, 4729, 8500, 4167}, t13405Bands, t13405Controls};

// ---- ART9040 ------------------------------------------------------------------------------

const BandRow t9040Bands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 7792},
    {"?HEADER", BandKind::Header, 250, 0, 8500, 3000},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, -250, 5104, 8500, 900, PageAfter | RestartNumbering},
    {"NOTE", BandKind::Fixed, -250, 0, 8500, 6823, PageAfter | RestartNumbering},
};

// The caption of the "9040" stock: size 7 like BLUECAP, but neither bold nor blue, since that
// stock prints its captions plain on grey bars.
#define CAP7(TEXT, X, Y) {"?FORM", K::Label, TEXT, "", X, Y, 0, 0, F, 7}

// The form stands at 0 and the header band 250 to its right, so header rows are written 250 less
// than where they land. The customer's lines at 4740 land at 4990 and, being 3300 wide, end at
// 8290, inside the "SOLD TO" box that runs from 4865 to 8333. The five lines from 1198 to 1866
// also stay above the box's bottom at 2063, and a sixth at the same spacing would not fit. The
// total, at 5104 + 938 = 6042, stands beside its caption at 6073 and above the closing rule at
// 6333.
const ControlRow t9040Controls[] = {
    // The title ends above the invoice number and page row, which ends above the box. The
    // title, the company block and everything drawn across the stock keep inside the strip
    // an office printer reaches (a sixth of an inch from each edge), so the drawn stock of
    // "Preview" prints whole: the title is set smaller to end above that row all the same.
    {"?FORM", K::Label, "invoice", "", 5771, 170, 0, 0, F | Bold, 22},
    {"?FORM", K::Field, "CoName", "s50", 302, 170, 3594, 208, F | Bold, 12},
    {"?FORM", K::Field, "CoLine1", "s50", 302, 375, 3594, 208, F | Bold},
    {"?FORM", K::Field, "CoLine2", "s50", 302, 521, 3594, 208, F | Bold},
    {"?FORM", K::Field, "CoLine3", "s50", 302, 667, 3594, 208, F | Bold},
    {"?FORM", K::Field, "CoLine4", "s50", 302, 813, 3594, 208, F | Bold},
    {"?FORM", K::Field, "CoLine5", "s50", 302, 958, 3594, 208, F | Bold},
    {"?FORM", K::Field, "CoLine6", "s50", 302, 1104, 3594, 208, F | Bold},
    {"?FORM", K::Field, "CoLine7", "s50", 302, 1250, 3594, 208, F | Bold},
    // The grey bars first: the captions print on them, not under them.
    {"?FORM", K::Bar, "", "", 167, 2313, 8166, 156, F},
    {"?FORM", K::Bar, "", "", 167, 2781, 8166, 167, F},
    CAP7("SOLD TO", 4938, 1073), CAP7("SHIP TO", 302, 1365), CAP7("P.P.", 3760, 2333), CAP7("ACCOUNT NO.", 198, 2333),
    CAP7("COL", 3521, 2333),
    CAP7("DATE SHIPPED", 1188, 2333), CAP7("SHIPPED VIA", 2469, 2333), CAP7("TERMS", 5552, 2333),
    CAP7("YOUR ORDER NUMBER", 6917, 2333), CAP7("F.O.B. POINT", 4208, 2333), CAP7("SALESPERSON", 4927, 667),
    CAP7("DATE OF INVOICE", 6729, 667), CAP7("DESCRIPTION", 3354, 2792), CAP7("UNIT PRICE", 6573, 2792),
    CAP7("AMOUNT", 7667, 2792), CAP7("QUANTITY", 271, 2792),
    {"?FORM", K::Label, "TOTAL", "", 6656, 6073, 0, 0, F | Bold, 9},
    // Above the rule that closes the columns, clear of it.
    {"?FORM", K::Label, "Thank You", "", 3385, 5990, 0, 0, F | Script, 14},
    FBOX(4865, 646, 3468, 1417), FLINE(6635, 646, 0, 430), FLINE(4875, 1063, 3448, 0), FLINE(1990, 2313, 0, 469),
    FLINE(3500, 2323, 0, 469), FLINE(3740, 2323, 0, 469), FLINE(3958, 2323, 0, 469), FLINE(5135, 2323, 0, 469),
    FLINE(167, 2458, 8166, 0), FLINE(7354, 2781, 0, 3563), FLINE(167, 2781, 8166, 0), FLINE(167, 2938, 8166, 0),
    FLINE(1073, 2313, 0, 4030), FLINE(6354, 2313, 0, 4030), FLINE(6354, 5948, 1979, 0), FLINE(167, 6333, 8166, 0),
    FLINE(167, 2313, 8166, 0),
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 198, 6375, 2896, 0, Bold, 6},
    // The header band stands a quarter inch right of the form. The customer billed fills the
    // stock's "SOLD TO" box; the ship-to address stands under the company block, and the
    // description beside the job, clear of the title.
    {"?HEADER", K::Field, "ARIP:Description", "s200", 5250, 2135, 2800, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 1042, 1365, 3100, 0},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 1042, 1532, 3100, 0},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 1042, 1699, 3100, 0},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 1042, 1866, 3100, 0},
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 6542, 865},
    // Set small enough for the longest job's line to fit its box; a wider one ends in "…".
    {"?HEADER", K::Field, "JobTitle", "s100", 1042, 2145, 3900, 0, Shorten, 8},
    CRV_LABEL_VALUE("?HEADER", 480, "Invoice #:", 4719, "ARIP:InvoiceNo", "s15", 5420),
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 4740, 1198, 3300, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 4740, 1365, 3300, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 4740, 1532, 3300, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 4740, 1699, 3300, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine5", "s50", 4740, 1866, 3300, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:CustomerID", "n_8", 198, 2500},
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s10", 6927, 2500},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 5271, 2490},
    {"?HEADER", K::Label, "Page", "", 5990, 480, 400, 0, Right},
    {"?HEADER", K::PageNo, "", "n4", 6427, 480, 208, 0},
    // "of" and the count as one text: the count placed on its own would overprint "of".
    {"?HEADER", K::Label, "of ?PP?", "", 6688, 480},
    // Ending a little left of the quantity column's rule, not against it.
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2b", -466, 0},
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s15", 1208, 0},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.4b", 5771, 0},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2b", 6792, 0},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 2969, 0, 3094, 0},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1271, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 2969, 10, 3094, 0},
    {"NOTE", K::Image, "NOTEIMAGE", "~PostIt.jpg", 1208, 4031, 3104, 2677},
    {"NOTE", K::Text, "NQBody", "", 1375, 4177, 2771, 2333, Navy},
    // One row a line, each figure beside its caption.
    {"INVOICEFTR", K::Label, "Subtotal:", "", 5604, 0, 1552, 0},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2", 7042, 0},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 1375, 167, 4667, 375},
    {"INVOICEFTR", K::Label, "Shipping:", "", 5604, 501, 1552, 0},
    {"INVOICEFTR", K::Label, "Tax:", "", 5604, 167, 1552, 0},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2", 7042, 501},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 7042, 938},
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s19", 7042, 167, 0, 0, Right},
    {"INVOICEFTR", K::Label, "Other:", "", 5604, 334, 1552, 0},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2", 7042, 167},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2", 7042, 334},
    {"INVOICEFTR", K::Field, "Message1", "s27", 1344, 542},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n-19.2B", 3594, 542},
    // Ends left of the unit price's rule, as the captions above it.
    {"INVOICEFTR", K::Field, "SubRetention", "s25", 4400, 668, 1900, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 7042, 668},
    {"INVOICEFTR", K::Field, "Message2", "s19", 1927, 688},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 4177, 688},
};

// A shorter page, 7000 high, whose body starts 250 in from the left and directly under the 3000
// high header. The footer and note bands are set back by -250 to cancel that inset. This is why
// the amount column has two numbers for one place: 6792 in the detail rows, 250 in, and 7042 in
// the footer rows, both landing at 7042. Changing the inset alone would part the totals from the
// amounts above them.
const LayoutTable t9040Layout{8500, 7000, {250, 3000, 8500, 2948}, t9040Bands, t9040Controls};

// ---- ARP13006 and ARP13405 ------------------------------------------------------------------

#define RIGHT_ROW(BAND, LX, LW, Y, CAPTION, VALUE, VX) \
  CRV_RIGHT_VALUE(BAND, Y, CAPTION, LX, LW, 0, VALUE, "n-19.2", VX)

// The progress billing has no header band: the customer's part is a detail band of its own,
// followed on the page by the band for a progress billing or the one for a final retention
// billing. Both of those end the page and restart the numbering, so that the next billing begins
// on a fresh page with its own page 1. The customer's band carries neither flag, because a page
// break after it would part it from its figures.
const BandRow p13006Bands[] = {
    {"?FORM", BandKind::Form, 250, 250, 8000, 10500},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 4500},
    {"INVOICEDET", BandKind::Detail, 0, 0, 8500, 3469, PageAfter | RestartNumbering},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8500, 2458, PageAfter | RestartNumbering},
    {"?FOOTER", BandKind::Footer, 0, 9000, 8500, 1000},
};

// The right-hand column of the invoice band reads as a calculation: current total billing, less
// prior billings, gives the gross amount, and the retention then leads to the net billing, with a
// rule above each result. The rows here just place values worked out elsewhere. The total appears
// in that column, in the retention band and in the footer, where 9000 + 781 = 9781 falls inside
// the stock's box from 9650 to 10004. The note's picture and text are rows of the form, marked
// Hidden, where the trade tables give them a band of their own.
const ControlRow p13006Controls[] = {
    {"?FORM", K::Label, "BILLING", "", 5031, 73, 0, 0, F | Bold, 36},
    COMPANY_BLOCK(1854),
    CAP8("Invoice Date:", 5156, 615), CAP8("SOLD", 125, 2115), CAP8("TO:", 125, 2260),
    FBOX(0, 3312, 8000, 177), FBOX(0, 3479, 8000, 313), FLINE(1281, 3312, 0, 480), FLINE(3937, 3312, 0, 480),
    FLINE(6156, 3312, 0, 480), CAP8("CUSTOMER ID", 344, 3354), CAP8("PURCHASE ORDER", 2083, 3354),
    CAP8("PAYMENT TERMS", 4562, 3354), CAP8("PAGE", 6844, 3354), FBOX(0, 4115, 8000, 5292),
    FBOX(5500, 9400, 2500, 354), FLINE(6687, 9400, 0, 354),
    {"?FORM", K::Label, "TOTAL", "", 5771, 9510, 646, 188, F | Bold | Centre, 10},
    {"?FORM", K::Image, "NOTEIMAGE", "~PostIt.jpg", 177, 6667, 3073, 2687, Hidden},
    {"?FORM", K::Text, "NQBody", "", 323, 6812, 2750, 2333, Navy | Hidden},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1", 6260, 854},
    CRV_LABEL_VALUE("INVOICEHDR", 1042, "Invoice #:", 5615, "ARIP:InvoiceNo", "s15", 6260),
    {"INVOICEHDR", K::Field, "ARIP:Description", "s200", 5615, 1250, 2600, 0, Shorten},
    {"INVOICEHDR", K::Field, "MOD:InvoicePhone", "s52", 5615, 1458},
    {"INVOICEHDR", K::Field, "MOD:InvoiceFax", "s30", 5615, 1646},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 1385, 2208, 3420, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 1385, 2385, 3420, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 1385, 2562, 3420, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 1385, 2740, 3420, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine5", "s50", 1385, 2917, 2500, 198, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine6", "s50", 1385, 3094, 2500, 198, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:CustomerID", "n_8", 698, 3823},
    {"INVOICEHDR", K::Field, "ARIP:PurchaseOrderID", "s15", 2125, 3823},
    // The billing's page in the "PAGE" cell, where the invoice's stands.
    {"INVOICEHDR", K::PageNo, "", "n4", 7438, 3823, 208, 208},
    {"INVOICEHDR", K::Label, "of ?PP?", "", 7698, 3823},
    {"INVOICEDET", K::Field, "JobTitle", "s100", 250, 0, 8000, 0, Centre | Shorten},
    {"INVOICEDET", K::Line, "", "", 250, 240, 8000, 0},
    {"INVOICEDET", K::Line, "", "", 250, 823, 8000, 0},
    CRV_LABEL_VALUE("INVOICEDET", 271, "Original Contract:", 417, "JCH:OriginalContract", "n-19.2", 1271),
    CRV_LABEL_VALUE("INVOICEDET", 448, "Change Orders:", 417, "ChangeOrder", "n-19.2", 1271),
    // Under the change orders' figure, clear of its caption.
    {"INVOICEDET", K::Line, "", "", 1780, 594, 660, 0},
    CRV_LABEL_VALUE("INVOICEDET", 625, "Current Contract:", 417, "JCH:CurrentContract", "n-19.2", 1271),
    CRV_LABEL_VALUE("INVOICEDET", 271, "Prior Billings:", 5240, "PriorBillingsPercent", "s9", 6135),
    {"INVOICEDET", K::Field, "ARIP:PriorBillings", "n-19.2", 6729, 271},
    CRV_LABEL_VALUE("INVOICEDET", 448, "Prior Retention:", 5083, "PriorRetentionPer", "s9", 6135),
    {"INVOICEDET", K::Field, "ARIP:PriorRetention", "n-19.2", 6729, 448},
    RIGHT_ROW("INVOICEDET", 4969, 1813, 948, "Current Contract:", "JCH:CurrentContract", 6729),
    CRV_RIGHT_VALUE("INVOICEDET", 1156, "Current % Complete:", 4969, 1813, 0, "CurrentPercentComplete", "s12", 7198),
    {"INVOICEDET", K::Line, "", "", 6937, 1302, 1281, 0},
    RIGHT_ROW("INVOICEDET", 4969, 1813, 1365, "Current Total Billing:", "ARIP:CurrentTotalBilling", 6729),
    RIGHT_ROW("INVOICEDET", 4969, 1813, 1573, "Less: Prior Billings:", "ARIP:PriorBillings", 6729),
    {"INVOICEDET", K::Line, "", "", 6937, 1719, 1281, 0},
    RIGHT_ROW("INVOICEDET", 4969, 1813, 1781, "Gross Amount This Invoice:", "ARIP:GrossAmountThisInvoice", 6729),
    {"INVOICEDET", K::Field, "SubRetention", "s30", 4969, 1990, 1813, 0, Right},
    {"INVOICEDET", K::Field, "ARIP:Retention", "n-19.2", 6729, 1990},
    {"INVOICEDET", K::Line, "", "", 6937, 2135, 1281, 0},
    RIGHT_ROW("INVOICEDET", 4969, 1813, 2177, "Net Billing:", "TotalAmt", 6729),
    {"RETENTIONDET", K::Field, "JobTitle", "s100", 250, 0, 8000, 0, Centre | Shorten},
    {"RETENTIONDET", K::Line, "", "", 250, 229, 8000, 0},
    {"RETENTIONDET", K::Line, "", "", 250, 823, 8000, 0},
    {"RETENTIONDET", K::Line, "", "", 1780, 604, 660, 0},
    CRV_LABEL_VALUE("RETENTIONDET", 271, "Original Contract:", 417, "JCH:OriginalContract", "n-19.2", 1271),
    CRV_LABEL_VALUE("RETENTIONDET", 271, "Prior Billings:", 5990, "ARIP:PriorBillings", "n-19.2", 6729),
    CRV_LABEL_VALUE("RETENTIONDET", 448, "Change Orders:", 510, "ChangeOrder", "n-19.2", 1271),
    CRV_LABEL_VALUE("RETENTIONDET", 448, "Prior Retention:", 5854, "ARIP:PriorRetention", "n-19.2", 6729),
    CRV_LABEL_VALUE("RETENTIONDET", 625, "Current Contract:", 438, "JCH:CurrentContract", "n-19.2", 1271),
    CRV_LABEL_VALUE("RETENTIONDET", 979, "Please Remit the Following Retained Amount:",
                    4052, "TotalAmt", "n$-19.2", 6740),
    {"RETENTIONDET", K::Box, "", "", 1792, 1552, 4604, 333},
    {"RETENTIONDET", K::Label, "Final Retention Billing", "", 3354, 1625, 0, 0, Bold},
    {"?FOOTER", K::Text, "ARIP:Memo", "", 490, 83, 6115, 583},
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6740, 781},
    {"?FOOTER", K::Field, "REPORTFOOTERMESSAGE", "s100", 250, 719, 2990, 0, 0, 6},
};

// The body begins at the top of the page, since the customer's part is itself a detail band, and
// ends at 9000, where the footer starts. Both pairings fit in it: 4500 + 3469 = 7969 for a
// progress billing and 4500 + 2458 = 6958 for a retention billing. A band made taller must keep
// its sum within 9000.
const LayoutTable p13006Layout{8500, 11000, {0, 0, 8500, 9000}, p13006Bands, p13006Controls};

// The same sequence of bands as on "13006", with two differences. Neither closing band restarts
// the page numbering, which goes with a control table that has no page number row. The invoice
// band is listed with a height of 0 although its lowest row stands at 2135, so its extent has to
// be read from its rows and not from this table.
const BandRow p13405Bands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 10385},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 4750},
    {"INVOICEDET", BandKind::Detail, 0, 0, 8219, 0, PageAfter},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8219, 2458, PageAfter},
    {"?FOOTER", BandKind::Footer, 0, 9000, 8500, 1250},
};

// The shared rules bring the trade invoice's three separate bars over the item columns, which end
// at 1540, 6615 and 8258 with gaps between them. The extra bar from 240 to 8270 closes the gaps,
// because this billing has one caption, "Description", across the whole width. The upright rules
// at 1615 and 6688 still come with the shared rows, so the job's title is held between them: it
// starts at 1680 and ends at 6630. The footer's total lands at 9823, inside the box from 9740 to
// 10178.
const ControlRow p13405Controls[] = {
    COMPANY_BLOCK(1843),
    {"?FORM", K::Label, "Invoice", "", 4792, 281, 0, 0, F | Bold | Times, 50},
    STOCK13405_RULES,
    BLUECAP("Description", 313, 4594),
    BLUEBAR(240, 4521, 8030),
    {"?FORM", K::Label, "TOTAL", "", 5948, 9906, 688, 156, F | Bold | Blue | Right, 7},
    {"?FORM", K::Image, "NOTEIMAGE", "~PostIt.jpg", 385, 6885, 3437, 2240, Hidden},
    {"?FORM", K::Text, "NQBody", "", 469, 7010, 3198, 1969, Navy | Hidden},
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 260, 10115, 2615, 0, 0, 6},
    // Inside their boxes, as on the trade invoice, not on the boxes' left rules.
    {"INVOICEHDR", K::Field, "ARIP:InvoiceNo", "s15", 5000, 1354},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1", 6073, 1354},
    CRV_LABEL_VALUE("INVOICEHDR", 1625, "Customer:", 4927, "ARIP:CustomerID", "n_8", 5635),
    {"INVOICEHDR", K::Field, "MOD:InvoicePhone", "s52", 4927, 1823},
    {"INVOICEHDR", K::Field, "MOD:InvoiceFax", "s30", 4927, 2021},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 1385, 2073, 2615, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 1385, 2250, 2615, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 1385, 2427, 2615, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 1385, 2604, 2615, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine5", "s50", 1385, 2781, 2500, 198, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine6", "s50", 1385, 2958, 2500, 198, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:PurchaseOrderID", "s15", 781, 3823},
    {"INVOICEHDR", K::Field, "ARIP:SalesRep", "s50", 5573, 3823, 2396, 0, Centre},
    {"INVOICEHDR", K::Field, "ARIP:Terms", "s20", 594, 4250},
    {"INVOICEHDR", K::Field, "ARIP:Description", "s200", 3563, 4250, 4650, 0, Shorten},
    // Between the description column's rules, set small enough for the longest job's line.
    {"INVOICEDET", K::Field, "JobTitle", "s100", 1680, 10, 4950, 0, Centre | Shorten, 8},
    {"INVOICEDET", K::Line, "", "", 354, 167, 7865, 0},
    {"INVOICEDET", K::Line, "", "", 354, 760, 7865, 0},
    // The contract right of the description column's rule (1.620 inch), not struck by it.
    CRV_LABEL_VALUE("INVOICEDET", 208, "Original Contract:", 1700, "JCH:OriginalContract", "n-19.2", 2555),
    CRV_LABEL_VALUE("INVOICEDET", 385, "Change Orders:", 1700, "ChangeOrder", "n-19.2", 2555),
    // Under the change orders' figure, below its baseline.
    {"INVOICEDET", K::Line, "", "", 2784, 531, 950, 0},
    CRV_LABEL_VALUE("INVOICEDET", 562, "Current Contract:", 1700, "JCH:CurrentContract", "n-19.2", 2555),
    CRV_RIGHT_VALUE("INVOICEDET", 208, "Prior Billings:", 4117, 1750, 0, "PriorBillingsPercent", "s9", 5917),
    {"INVOICEDET", K::Field, "ARIP:PriorBillings", "n-19.2", 6500, 208},
    CRV_RIGHT_VALUE("INVOICEDET", 375, "Prior Retention:", 4117, 1750, 0, "PriorRetentionPer", "s9", 5917),
    {"INVOICEDET", K::Field, "ARIP:PriorRetention", "n-19.2", 6500, 375},
    RIGHT_ROW("INVOICEDET", 4760, 1813, 885, "Current Contract:", "JCH:CurrentContract", 6500),
    CRV_RIGHT_VALUE("INVOICEDET", 1094, "Current % Complete:", 4760, 1813, 0, "CurrentPercentComplete", "s12", 7021),
    {"INVOICEDET", K::Line, "", "", 6750, 1250, 1281, 0},
    RIGHT_ROW("INVOICEDET", 4760, 1813, 1302, "Current Total Billing:", "ARIP:CurrentTotalBilling", 6500),
    RIGHT_ROW("INVOICEDET", 4760, 1813, 1510, "Less: Prior Billings:", "ARIP:PriorBillings", 6500),
    {"INVOICEDET", K::Line, "", "", 6750, 1656, 1281, 0},
    RIGHT_ROW("INVOICEDET", 4760, 1813, 1719, "Gross Amount This Invoice:", "ARIP:GrossAmountThisInvoice", 6500),
    {"INVOICEDET", K::Field, "SubRetention", "s30", 4760, 1927, 1813, 0, Right},
    {"INVOICEDET", K::Field, "ARIP:Retention", "n-19.2", 6500, 1927},
    {"INVOICEDET", K::Line, "", "", 6750, 2073, 1281, 0},
    RIGHT_ROW("INVOICEDET", 4760, 1813, 2135, "Net Billing:", "TotalAmt", 6500),
    {"RETENTIONDET", K::Field, "JobTitle", "s100", 1680, 10, 4950, 0, Centre | Shorten, 8},
    {"RETENTIONDET", K::Line, "", "", 354, 198, 7865, 0},
    {"RETENTIONDET", K::Line, "", "", 354, 760, 7865, 0},
    {"RETENTIONDET", K::Line, "", "", 2784, 531, 950, 0},
    {"RETENTIONDET", K::Label, "Original Contract:", "", 1690, 198},
    {"RETENTIONDET", K::Field, "JCH:OriginalContract", "n-15.2", 2846, 219},
    {"RETENTIONDET", K::Label, "Change Orders:", "", 1690, 365},
    {"RETENTIONDET", K::Field, "ChangeOrder", "n-15.2", 2846, 385},
    {"RETENTIONDET", K::Label, "Current Contract:", "", 1690, 542},
    {"RETENTIONDET", K::Field, "JCH:CurrentContract", "n-15.2", 2846, 562},
    CRV_LABEL_VALUE("RETENTIONDET", 208, "Prior Billings:", 5792, "ARIP:PriorBillings", "n-19.2", 6500),
    CRV_LABEL_VALUE("RETENTIONDET", 385, "Prior Retention:", 5646, "ARIP:PriorRetention", "n-19.2", 6500),
    CRV_LABEL_VALUE("RETENTIONDET", 979, "Please Remit the Following Retained Amount:",
                    3813, "TotalAmt", "n$-19.2", 6510),
    {"RETENTIONDET", K::Box, "", "", 1792, 1552, 4604, 333},
    {"RETENTIONDET", K::Label, "Final Retention Billing", "", 3354, 1625, 0, 0, Bold},
    {"?FOOTER", K::Text, "ARIP:Memo", "", 490, 313, 5792, 771},
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6510, 823},
};

// The body and footer meet at 9000, as on the "13006" billing. The customer's band is 250 taller
// here, so there is that much less room for the rows below it: with the retention band it comes to
// 4750 + 2458 = 7208.
const LayoutTable p13405Layout{8500, 11000, {0, 0, 8500, 9000}, p13405Bands, p13405Controls};

// The text export's heading for this billing, laid out after the "13405" stock: invoice number,
// date and customer stand to the right of the company's lines, with their captions in the fifth
// column. The double tab in "Terms" and in the line below it puts the notes and the invoice's
// description in the same third column. The list ends with the caption of the part that follows,
// so the progress or retention lines have to come directly after it.
constexpr std::string_view kP13405Header[] = {
    "\t\tINVOICE",
    "",
    "{CoName}\t\t\t\tInvoice No:\t{ARIP:InvoiceNo}",
    "{CoLine1}\t\t\t\tInvoice Date:\t{ARIP:InvoiceDate:d}",
    "{CoLine2}\t\t\t\tCustomer:\t{ARIP:CustomerID:n}",
    "{CoLine3}\t\t\t\t{MOD:InvoicePhone}",
    "{CoLine4}\t\t\t\t{MOD:InvoiceFax}",
    "{CoLine5}",
    "",
    "",
    "SOLD\t{ARIP:AddressLine1}",
    "TO:\t{ARIP:AddressLine2}",
    "\t{ARIP:AddressLine3}",
    "\t{ARIP:AddressLine4}",
    "",
    "",
    "Purchase Order\tDate Ordered\tPayment Date\tSalesperson",
    "{ARIP:PurchaseOrderID}",
    "Terms\t\tNotes",
    "{ARIP:Terms}\t\t{ARIP:Description}",
    "Description",
};

// Names of bands, which must match the band tables letter for letter; both progress layouts use
// this one list. These are the two bands whose total is printed with the dollar picture "n$-19.2".
// The invoice band also shows the total, as "Net Billing:" in the plain "n-19.2", and is not in
// the list.
constexpr const char* kTotals[] = {"RETENTIONDET", "?FOOTER"};

// Builds the part that the three trade formats on this stock have in common; each caller then
// changes the few settings in which its stock differs. The header, item, text and footer arguments
// describe the text export, while the layout describes the printed page. The item and text are
// views, so what is passed must live as long as the definition does; the callers here pass
// literals, named constants or nothing.
TradeDef stockTrade(FormatTraits traits, const LayoutTable* layout, Lines header, std::string_view item,
                    std::string_view text, Lines footer) {
  // The values are matched by position, so their order must follow that of the definition's
  // members. Settings not given here keep their defaults until the line below or the caller
  // changes them.
  TradeDef d{traits, layout, header, item, text, footer};
  // The same 25 as in the picture "s25" that all three trade tables give the retention caption.
  // The progress tables use "s30" for it and do not come through here. A wider picture in the
  // tables needs this number changed with it.
  d.subRetentionWidth = 25;
  return d;
}

// The stock with its own export text: header and footer from the lists above, and an item line
// whose five cells match the caption line that closes the header. The text line starts with two
// tabs, so that a continued description falls in the third column, under "Description".
TradeDef art13006() {
  TradeDef d = stockTrade({"ART13006", false, true, "Export This Invoice"}, &t13006Layout, kT13006Header,
                          "{ARDP:Quantity:a}\t{ARDP:ItemID}\t{ARDP:Description}\t{ARDP:UnitPrice:a}\t{ARDP:Amount:a}",
                          "\t\t{ARDP:Text}", kT13006Footer);
  // Needed because both the printed header and the export header place the value "ShipToText"
  // before the first ship-to line. The other two trade tables have no such row and leave the
  // setting at its default.
  d.shipToText = true;
  return d;
}
// The one format here that is printed without a text export, which is why the header, item, text
// and footer lines are all passed empty.
TradeDef art13405() {
  TradeDef d = stockTrade({"ART13405", false, false, ""}, &t13405Layout, {}, {}, {}, {});
  // Of the three trade formats this is the only one to switch the setting off; the other two keep
  // the definition's default.
  d.adaptivePictures = false;
  // Goes with the empty lines above and with the false export flag in the traits. To give this
  // format an export, the lines, the flag and this setting have to be supplied together, or there
  // would be no text to write.
  d.exportsEnabled = false;
  return d;
}
// Takes its export from the shared trade lines instead of lists of its own, so a change to those
// shared lines also changes what this format exports. Its printed page is still described wholly
// by its own layout.
TradeDef art9040() {
  TradeDef d = stockTrade({"ART9040", false, true, "Export This Invoice"}, &t9040Layout, kTradeHeader, kTradeItem,
                          kTradeText, kTradeFooter);
  // The table for this stock has no row for the customer's telephone or fax, unlike the "13006"
  // and "13405" tables, so the setting is switched off to agree with it. Adding such rows means
  // switching it on again.
  d.phoneFax = false;
  // This stock sets the company's name and lines with rows of its own instead of COMPANY_BLOCK,
  // and so has no "IMAGE1" control for a logo to go into.
  d.logo = false;
  return d;
}

// The definitions are built once, when the program starts, and are constant, so that one printing
// cannot leave changed settings behind for the next. They refer to the layouts above by address,
// which is sound because those tables also last for the whole run.
const TradeDef kArt13006 = art13006();
const TradeDef kArt13405 = art13405();
const TradeDef kArt9040 = art9040();

// The progress billing on the "13006" stock, with the shared billing header for its export. As in
// the trade definitions, the values are matched by position: the export's header, progress,
// retention and closing lines come first, then the settings and the list of total bands. The two
// flags, the 40 and the bands are the same in both progress definitions, so a change to one of
// them usually concerns the other.
const ProgressDef kArp13006{{"ARP13006", true, true, "Export This Invoice"}, &p13006Layout, kBillingHeaderPF,
                            kProgressLines, kRetentionLines, kClosingLines, true, 40, true, kTotals};
// Differs from the definition above in its name, its layout and its export header, which is the
// list written for this stock. The progress, retention and closing lines are shared, so both
// billings export the same figures in the same form.
const ProgressDef kArp13405{{"ARP13405", true, true, "Export This Invoice"}, &p13405Layout, kP13405Header,
                            kProgressLines, kRetentionLines, kClosingLines, true, 40, true, kTotals};

}  // namespace

// The five functions from here on are what the rest of the program can call; the tables and
// definitions they use stay private to this source. Each one only picks a definition, and the
// shared runner does the printing, so a change to the look of a format belongs in its tables, and
// a change to how the trade invoices are run affects all three.
void ART13006() { RunTrade(kArt13006); }
void ART13405() { RunTrade(kArt13405); }
void ART9040() { RunTrade(kArt9040); }
// The two billings go to the progress runner, because their tables have other bands than the trade
// invoices: a customer band, then an invoice or a retention band, in place of item lines and an
// invoice footer. A progress definition cannot be handed to the trade runner or the other way
// round.
void ARP13006() { RunProgress(kArp13006); }
void ARP13405() { RunProgress(kArp13405); }

}  // namespace crv::ar
