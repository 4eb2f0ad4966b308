// The formats of code "13006PF": plain paper, a grid form with the company block beside the
// logo.
#include "invoice_print/formatexports.h"
#include "invoice_print/formatkinds.h"
#include "invoice_print/formats.h"

namespace crv::ar {

namespace {

using namespace invprint;

// Makes a whole control row for a bold caption of size 8, with width and height left at 0. A
// caption that needs a width, an alignment or another size is written out in full instead, as
// QUANTITY and TOTAL are. A macro is not held by the namespace around it, so the includes have to
// stay above this line: a later header using the word CAP would be rewritten too.
#define CAP(BAND, TEXT, X, Y) {BAND, K::Label, TEXT, "", X, Y, 0, 0, Bold, 8}

// INVOICEFTR at 8750 is set against the totals box that starts at 8688. ARIP:PreTaxAmount at 0
// comes to 8750, beside SUBTOTAL: at 8760, and ARIP:Freight at 156 comes to 8906, beside SHIPPING:
// at 8917; moving the band shifts all the figures against their captions. ?FOOTER at 10073 starts
// just under that box, whose lower edge is 8688 + 1323 = 10011, so the copy label stays clear of
// it.
const BandRow tradeBands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 11000},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 4750},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 8750, 8500, 1500, PageAfter | RestartNumbering},
    {"NOTE", BandKind::Fixed, 0, 0, 8500, 8427, PageAfter | RestartNumbering},
    {"?FOOTER", BandKind::Footer, 0, 10073, 8500, 250},
};

// The upright rules over the invoice lines are 271 high and end with the caption strip, at 4365 +
// 271 = 4636. Below it the widths alone keep the columns apart: the quantity ends at 385 + 560 =
// 945 before the unit at 1021, and the item at 1500 + 1365 = 2865 before the description at 2875.
// TEXTLINE repeats the description's 2875 and 2885. In the heading, the two-line job ends at 1573
// + 334 = 1907, just above ARIP:Description at 1927, so a taller job needs the rows below it moved
// down.
const ControlRow tradeControls[] = {
    {"?FORM", K::Image, "IMAGE1", "", 740, 1135, 650, 850},
    {"?FORM", K::Field, "CoName", "s50", 1500, 1167, 0, 0, Bold},
    {"?FORM", K::Field, "CoLine1", "s50", 1500, 1323},
    {"?FORM", K::Field, "CoLine2", "s50", 1500, 1479},
    {"?FORM", K::Field, "CoLine3", "s50", 1500, 1635},
    {"?FORM", K::Field, "CoLine4", "s50", 1500, 1792},
    {"?FORM", K::Field, "CoLine5", "s50", 1500, 1948},
    {"?FORM", K::Field, "CoLine6", "s50", 1500, 2104},
    {"?FORM", K::Field, "CoLine7", "s50", 1500, 2260},
    {"?FORM", K::Label, "INVOICE", "", 5400, 550, 0, 0, Bold, 36},
    CAP("?FORM", "INVOICE DATE:", 4969, 1177),
    CAP("?FORM", "INVOICE NUMBER:", 4969, 1375),
    CAP("?FORM", "SOLD", 375, 2604),
    CAP("?FORM", "TO:", 375, 2750),
    CAP("?FORM", "SHIP", 4260, 2604),
    CAP("?FORM", "TO:", 4260, 2750),
    {"?FORM", K::Box, "", "", 385, 3750, 7750, 490},
    {"?FORM", K::Line, "", "", 385, 3969, 7750, 0},
    {"?FORM", K::Line, "", "", 1781, 3750, 0, 479},
    {"?FORM", K::Line, "", "", 3417, 3750, 0, 479},
    {"?FORM", K::Line, "", "", 5646, 3750, 0, 479},
    {"?FORM", K::Line, "", "", 7292, 3750, 0, 479},
    CAP("?FORM", "CUSTOMER ID", 750, 3792),
    CAP("?FORM", "PURCHASE ORDER", 2115, 3792),
    CAP("?FORM", "PAYMENT TERMS", 4073, 3792),
    CAP("?FORM", "WORK ORDER", 6135, 3792),
    CAP("?FORM", "PAGE", 7573, 3792),
    {"?FORM", K::Box, "", "", 385, 4365, 7750, 4334},
    {"?FORM", K::Line, "", "", 385, 4635, 7750, 0},
    {"?FORM", K::Line, "", "", 969, 4365, 0, 271},
    {"?FORM", K::Line, "", "", 1437, 4365, 0, 271},
    {"?FORM", K::Line, "", "", 2750, 4365, 0, 271},
    {"?FORM", K::Line, "", "", 5646, 4365, 0, 271},
    {"?FORM", K::Line, "", "", 6875, 4365, 0, 271},
    // Centred in its cell, small enough to stand clear of the unit's rule.
    {"?FORM", K::Label, "QUANTITY", "", 385, 4458, 584, 0, Bold | Centre, 7},
    CAP("?FORM", "UNIT", 1083, 4458),
    CAP("?FORM", "ITEM NUMBER", 1719, 4458),
    CAP("?FORM", "DESCRIPTION", 3781, 4458),
    CAP("?FORM", "UNIT PRICE", 5979, 4458),
    CAP("?FORM", "EXTENSION", 7156, 4458),
    {"?FORM", K::Box, "", "", 5781, 8688, 2354, 1323},
    {"?FORM", K::Line, "", "", 6937, 8688, 0, 1323},
    CAP("?FORM", "SUBTOTAL:", 5821, 8760),
    CAP("?FORM", "SHIPPING:", 5821, 8917),
    CAP("?FORM", "SALES TAX:", 5821, 9073),
    CAP("?FORM", "OTHER:", 5821, 9219),
    // Small enough for the caption with its rate to stand whole in the cell left of the
    // figures' rule, clear of the box's side, as the captions above it.
    {"?FORM", K::Field, "SubRetention", "s24", 5821, 9396, 1096, 0, Bold, 6.5},
    {"?FORM", K::Label, "TOTAL", "", 6021, 9760, 0, 0, Bold, 10},
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 385, 8708, 5300, 0, 0, 6},
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 6260, 1167},
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 6260, 1354},
    // The job on two lines within the printer's reach (a long job's name does not fit on
    // one), then the description, the telephone and the fax.
    {"?HEADER", K::Text, "JobTitle", "", 5083, 1573, 3100, 334, Shorten},
    {"?HEADER", K::Field, "ARIP:Description", "s200", 5083, 1927, 3100, 0, Shorten},
    {"?HEADER", K::Field, "MOD:InvoicePhone", "s52", 5083, 2125},
    {"?HEADER", K::Field, "MOD:InvoiceFax", "s30", 5083, 2312},
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 1250, 2583, 2833, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 1250, 2750, 2833, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 1250, 2917, 2833, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 1250, 3094, 2833, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine5", "s50", 1250, 3271, 2833, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine6", "s50", 1250, 3437, 2833, 0, Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 4906, 2583},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 4906, 2750},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 4906, 2917},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 4906, 3094},
    {"?HEADER", K::Field, "ARIP:ShipTo5", "s50", 4906, 3271},
    {"?HEADER", K::Field, "ARIP:ShipTo6", "s53", 4906, 3437},
    {"?HEADER", K::Field, "ARIP:CustomerID", "n_8", 781, 3990},
    {"?HEADER", K::Field, "ARIP:PurchaseOrderID", "s15", 1958, 3990},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 3604, 3990},
    {"?HEADER", K::Field, "ARIP:WorkOrder", "s15", 5927, 3990},
    // In the "PAGE" cell, right of its rule (7292).
    {"?HEADER", K::PageNo, "", "n4", 7350, 3990, 250, 200},
    // "of" and the count as one text: the count placed on its own would overprint "of".
    {"?HEADER", K::Label, "of ?PP?", "", 7650, 3990},
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2b", 385, 0, 560, 0, Right},
    {"INVOICEDET", K::Field, "ARDP:UnitName", "s8", 1021, 0, 427},
    {"INVOICEDET", K::Field, "ARDP:ItemID", "s15", 1500, 0, 1365},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 2875, 0, 2885, 0},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.4b", 5427, 0, 1150, 0, Right},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2b", 6625, 0, 1450, 0, Right},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1271, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 2875, 10, 2885, 0},
    {"INVOICEFTR", K::Field, "ARIP:PreTaxAmount", "n-19.2", 6625, 0, 1450, 0, Right},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 490, 135, 5260, 958},
    {"INVOICEFTR", K::Field, "ARIP:Freight", "n-19.2", 6625, 156, 1450, 0, Right},
    {"INVOICEFTR", K::Field, "SalesTax", "n-19.2", 6625, 313, 1450, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:TaxCode", "s10", 6625, 313, 1450, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:MiscCharge", "n-19.2", 6625, 458, 1450, 0, Right},
    {"INVOICEFTR", K::Field, "ARIP:Retention", "n-19.2b", 6625, 615, 1450, 0, Right},
    {"INVOICEFTR", K::Field, "Message1", "s27", 1010, 1063},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n19.2B", 2854, 1063, 1000, 0, Right},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6635, 1063, 1450, 0, Right | Bold},
    {"INVOICEFTR", K::Field, "Message2", "s19", 1594, 1229},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 3708, 1229},
    {"NOTE", K::Image, "NOTEIMAGE", "~PostIt.jpg", 437, 5906, 3115, 2656},
    {"NOTE", K::Text, "NQBody", "", 594, 6062, 2771, 2333, Navy},
    {"?FOOTER", K::Field, "ARIP:CopyLabel", "s20", 177, 0, 7698},
};

// The detail area takes over at 4750, where ?HEADER ends, and stops at 4750 + 3854 = 8604. That is
// above the bottom of the line box (4365 + 4334 = 8699) and 146 above INVOICEFTR at 8750, so the
// last line of a full page does not touch the totals. The tables here have the same names as those
// of the 13006C format; the unnamed namespace keeps them apart when the program is linked.
const LayoutTable tradeLayout{8500, 11000, {0, 4750, 8500, 3854}, tradeBands, tradeControls};

// As on the 13006C billing, the heading is a detail band at the top of the page, so its offsets
// are page positions, and the summary starts at 4750. Here both summary bands also carry
// RestartNumbering, because INVOICEHDR prints a page number: without it the second billing of a
// run would go on counting from the first. The summary ends at 4750 + 2458 = 7208, above ?FOOTER
// at 9000.
const BandRow progressBands[] = {
    {"?FORM", BandKind::Form, 0, 0, 8500, 11000},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 4750},
    {"INVOICEDET", BandKind::Detail, 0, 0, 8115, 2458, PageAfter | RestartNumbering},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8219, 2458, PageAfter | RestartNumbering},
    {"?FOOTER", BandKind::Footer, 0, 9000, 8500, 1354},
};

// One summary row: a caption right-aligned to 4177 + 1813 = 5990 and a figure right-aligned to
// 5938 + 1400 = 7338. The prior billings and prior retention figures higher up use the same 5938
// and 1400, so the amounts form one column. The caption is fixed text, a Label; the retention row
// in INVOICEDET is written out instead because its caption is the field SubRetention. Y counts
// from the top of the band: 938 in INVOICEDET comes to 4750 + 938 = 5688 on the page.
#define ROW(BAND, Y, CAPTION, VALUE, PIC) \
  {BAND, K::Label, CAPTION, "", 4177, Y, 1813, 0, Right}, {BAND, K::Field, VALUE, PIC, 5938, Y, 1400, 0, Right}

// The memo and the note belong to the form here, so they are placed by page position and not below
// the summary. The note starts Hidden. Its picture begins at 6969, just under the Net Billing row
// at 4750 + 2167 = 6917; a row added to INVOICEDET below that one has to keep to the right of the
// picture, which ends at 510 + 3115 = 3625. RETENTIONDET shows the contract and prior figures but
// no current billing rows, just the amount to remit. TotalAmt in ?FOOTER comes to 9000 + 781 =
// 9781, beside the form's TOTAL at 9760.
const ControlRow progressControls[] = {
    {"?FORM", K::Image, "IMAGE1", "", 750, 1177, 646, 854},
    {"?FORM", K::Field, "CoName", "s50", 1500, 1219, 0, 0, Bold},
    {"?FORM", K::Field, "CoLine1", "s50", 1500, 1385},
    {"?FORM", K::Field, "CoLine2", "s50", 1500, 1552},
    {"?FORM", K::Field, "CoLine3", "s50", 1500, 1719},
    {"?FORM", K::Field, "CoLine4", "s50", 1500, 1885},
    {"?FORM", K::Field, "CoLine5", "s50", 1500, 2052},
    {"?FORM", K::Field, "CoLine6", "s50", 1500, 2219},
    {"?FORM", K::Field, "CoLine7", "s50", 1500, 2375},
    {"?FORM", K::Label, "BILLING", "", 5396, 550, 0, 0, Bold, 36},
    CAP("?FORM", "INVOICE DATE:", 4969, 1198),
    CAP("?FORM", "INVOICE NUMBER:", 4969, 1396),
    CAP("?FORM", "SOLD", 375, 2604),
    CAP("?FORM", "TO:", 375, 2750),
    {"?FORM", K::Text, "ARIP:Memo", "", 594, 8677, 5167, 854},
    {"?FORM", K::Field, "REPORTFOOTERMESSAGE", "s100", 375, 9667, 5300, 0, 0, 6},
    {"?FORM", K::Box, "", "", 385, 3750, 7750, 480},
    {"?FORM", K::Line, "", "", 385, 3927, 7750, 0},
    {"?FORM", K::Line, "", "", 1542, 3750, 0, 479},
    {"?FORM", K::Line, "", "", 2823, 3750, 0, 479},
    {"?FORM", K::Line, "", "", 4198, 3750, 0, 479},
    {"?FORM", K::Line, "", "", 6417, 3750, 0, 479},
    CAP("?FORM", "CUSTOMER ID", 594, 3792),
    CAP("?FORM", "JOB NUMBER", 1813, 3792),
    CAP("?FORM", "PURCHASE ORDER", 3000, 3792),
    CAP("?FORM", "PAYMENT TERMS", 4813, 3792),
    CAP("?FORM", "PAGE", 7094, 3792),
    {"?FORM", K::Box, "", "", 385, 4365, 7750, 5292},
    {"?FORM", K::Box, "", "", 5771, 9656, 2365, 354},
    {"?FORM", K::Line, "", "", 6948, 9656, 0, 354},
    {"?FORM", K::Label, "TOTAL", "", 6021, 9760, 0, 0, Bold, 10},
    {"?FORM", K::Image, "NOTEIMAGE", "~PostIt.jpg", 510, 6969, 3115, 2583, Hidden},
    {"?FORM", K::Text, "NQBody", "", 625, 7104, 2812, 2333, Navy | Hidden},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1", 6260, 1188},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceNo", "s15", 6260, 1375},
    {"INVOICEHDR", K::Field, "ARIP:Description", "s200", 5021, 1708, 3150, 0, Shorten},
    {"INVOICEHDR", K::Field, "MOD:InvoicePhone", "s52", 5021, 1896},
    {"INVOICEHDR", K::Field, "MOD:InvoiceFax", "s30", 5021, 2094},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 1250, 2583, 2833, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 1250, 2760, 2833, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 1250, 2937, 2833, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 1250, 3115, 2833, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine5", "s50", 1250, 3292, 2833, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine6", "s50", 1250, 3469, 2833, 0, Shorten},
    {"INVOICEHDR", K::Field, "ARIP:CustomerID", "n_8", 708, 4021},
    {"INVOICEHDR", K::Field, "ARIP:JobID", "s10", 1740, 4021},
    {"INVOICEHDR", K::Field, "ARIP:PurchaseOrderID", "s15", 2990, 4021},
    {"INVOICEHDR", K::Field, "ARIP:Terms", "s20", 4365, 4021},
    // The billing's page in the "PAGE" cell, right of its rule (6417), as the invoice's is.
    {"INVOICEHDR", K::PageNo, "", "n4", 7000, 4021, 250, 200},
    {"INVOICEHDR", K::Label, "of ?PP?", "", 7300, 4021},
    {"INVOICEDET", K::Field, "JobTitle", "s100", 479, 0, 7500, 0, Centre | Bold | Shorten},
    {"INVOICEDET", K::Line, "", "", 990, 198, 6438, 0},
    {"INVOICEDET", K::Label, "Original Contract:", "", 1063, 260},
    {"INVOICEDET", K::Field, "JCH:OriginalContract", "n-19.2", 1927, 260, 1400, 0, Right},
    {"INVOICEDET", K::Label, "Change Orders:", "", 1156, 438},
    {"INVOICEDET", K::Field, "ChangeOrder", "n-19.2", 1927, 438, 1400, 0, Right},
    // Under the change orders' figure, clear of its caption.
    {"INVOICEDET", K::Line, "", "", 2527, 573, 800, 0},
    {"INVOICEDET", K::Label, "Current Contract:", "", 1083, 615},
    {"INVOICEDET", K::Field, "JCH:CurrentContract", "n-19.2", 1927, 615, 1400, 0, Right},
    CRV_LABEL_PERCENT("INVOICEDET", 260, "Prior Billings:", 4573, "PriorBillingsPercent", 5440, 700),
    {"INVOICEDET", K::Field, "ARIP:PriorBillings", "n-19.2", 5938, 260, 1400, 0, Right},
    CRV_LABEL_PERCENT("INVOICEDET", 438, "Prior Retention:", 4438, "PriorRetentionPer", 5440, 700),
    {"INVOICEDET", K::Field, "ARIP:PriorRetention", "n-19.2", 5938, 438, 1400, 0, Right},
    {"INVOICEDET", K::Line, "", "", 990, 812, 6438, 0},
    ROW("INVOICEDET", 938, "Current Contract:", "JCH:CurrentContract", "n-19.2"),
    CRV_RIGHT_VALUE("INVOICEDET", 1146, "Current % Complete:", 4177, 1813, 0, "CurrentPercentComplete", "s12", 6406),
    {"INVOICEDET", K::Line, "", "", 6146, 1292, 1281, 0},
    ROW("INVOICEDET", 1354, "Current Total Billing:", "ARIP:CurrentTotalBilling", "n-19.2"),
    ROW("INVOICEDET", 1563, "Less: Prior Billings:", "ARIP:PriorBillings", "n-19.2"),
    {"INVOICEDET", K::Line, "", "", 6135, 1708, 1281, 0},
    ROW("INVOICEDET", 1771, "Gross Amount This Invoice:", "ARIP:GrossAmountThisInvoice", "n-19.2"),
    {"INVOICEDET", K::Field, "SubRetention", "s24", 4177, 1979, 1813, 0, Right},
    {"INVOICEDET", K::Field, "ARIP:Retention", "n-19.2", 5938, 1979, 1400, 0, Right},
    {"INVOICEDET", K::Line, "", "", 6135, 2125, 1281, 0},
    ROW("INVOICEDET", 2167, "Net Billing:", "TotalAmt", "n-19.2"),
    {"RETENTIONDET", K::Field, "JobTitle", "s100", 406, 0, 7510, 0, Centre | Bold | Shorten},
    {"RETENTIONDET", K::Line, "", "", 990, 219, 6438, 0},
    {"RETENTIONDET", K::Label, "Original Contract:", "", 1063, 260},
    {"RETENTIONDET", K::Field, "JCH:OriginalContract", "n-15.2", 2208, 260, 1150, 0, Right},
    {"RETENTIONDET", K::Label, "Change Orders:", "", 1156, 438},
    {"RETENTIONDET", K::Field, "ChangeOrder", "n-15.2", 2208, 438, 1150, 0, Right},
    {"RETENTIONDET", K::Line, "", "", 2558, 594, 800, 0},
    {"RETENTIONDET", K::Label, "Current Contract:", "", 1083, 615},
    {"RETENTIONDET", K::Field, "JCH:CurrentContract", "n-15.2", 2208, 615, 1150, 0, Right},
    {"RETENTIONDET", K::Label, "Prior Billings:", "", 5198, 260},
    {"RETENTIONDET", K::Field, "ARIP:PriorBillings", "n-19.2", 5938, 260, 1400, 0, Right},
    {"RETENTIONDET", K::Label, "Prior Retention:", "", 5063, 438},
    {"RETENTIONDET", K::Field, "ARIP:PriorRetention", "n-19.2", 5938, 438, 1400, 0, Right},
    {"RETENTIONDET", K::Line, "", "", 1021, 781, 6438, 0},
    {"RETENTIONDET", K::Label, "Please Remit the Following Retained Amount:", "", 3260, 1031},
    {"RETENTIONDET", K::Field, "TotalAmt", "n$-19.2", 5938, 1031, 1400, 0, Right | Bold},
    {"RETENTIONDET", K::Box, "", "", 1792, 1552, 4604, 333},
    {"RETENTIONDET", K::Label, "Final Retention Billing", "", 3354, 1625, 0, 0, Bold},
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6688, 781, 1400, 0, Right | Bold},
    {"?FOOTER", K::Field, "ARIP:CopyLabel", "s20", 219, 1042, 7698},
};

// The area starts at 0 so that INVOICEHDR prints inside it, and ends at 9000, the top of ?FOOTER.
// Heading and summary need 4750 + 2458 = 7208, which leaves 1792 before a billing would no longer
// fit on one page.
const LayoutTable progressLayout{8500, 11000, {0, 0, 8500, 9000}, progressBands, progressControls};


// INVOICEDET is left out although it places a TotalAmt too: its Net Billing row has the plain
// picture n-19.2, while the two bands named here print the total with the dollar picture n$-19.2.
// Whoever changes the picture of a total, or renames a band, has to look at this list as well,
// since the names are plain strings.
constexpr const char* kTotals[] = {"RETENTIONDET", "?FOOTER"};

// Unlike the 13006C format, which defines its own export lines, this one takes them from the
// included headers, so a change to the wording there shows up in this format's export too. The job
// title style is left at its default, and the heading places JobTitle. The def takes the address
// of tradeLayout and has to stay below it, as objects in a source file are initialised in the
// order they are defined.
const TradeDef trade{{"ART13006Formatted", false, true, "Export This Invoice"},
                     &tradeLayout, kTradeHeader, kTradeItem, kTradeText, kTradeFooter};

// The billing heading, kBillingHeaderPF, is separate from the lines that follow it: progress lines
// first, then those of a final retention billing, then the closing lines. The order is by
// position, so keep it when replacing one of them. All other settings of the def keep their
// defaults, which is why no builder function is needed here.
const ProgressDef progress{{"ARP13006Formatted", true, true, "Export This Invoice"},
                           &progressLayout, kBillingHeaderPF, kProgressLines, kRetentionLines, kClosingLines,
                           true, 24, true, kTotals};

}  // namespace

// Runs on the const def above, so printing twice starts from the same settings. As with the other
// formats, the outcome is not returned but left in GLOBALRESPONSE.
void ART13006Formatted() { RunTrade(trade); }
// Prints both kinds of billing: INVOICEDET holds the summary of a progress billing, RETENTIONDET
// that of a final retention billing.
void ARP13006Formatted() { RunProgress(progress); }

}  // namespace crv::ar
