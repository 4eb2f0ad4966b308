// Telk's invoices: the logo and Telk's own name head the form, and the retention withheld
// follows the lines as its own rows.
#include "invoice_print/custom/customformat.h"
#include "invoice_print/custom/customformats.h"
#include "invoice_print/custom/summaryrows.h"

namespace crv::ar {

namespace {

using namespace custom;
using invprint::Bold;
using invprint::PageAfter;
using invprint::RestartNumbering;
using invprint::White;

// A short name for the style that the form's captions pass in the flags column of their rows,
// where Bold can be or-ed to it. The macro below needs T only where it is expanded, so T has to
// stay declared ahead of both control tables.
constexpr unsigned T = Tempus;

// The form of both layouts (from its origin), with the company lines the layout shows. The
// logo keeps its own proportions and ends above Telk's name and tagline.
#define TELK_FORM(LINE_A, LINE_B, LINE_C)                                                               \
  {"?FORM", K::Image, "TELKLOGO", "~TelkLogo.bmp", 302, 10, 2000, 1361},                                \
      {"?FORM", K::Label, "Telk Mechanical Contractors", "", 521, 1458, 0, 0, T | Bold, 11},            \
      {"?FORM", K::Label, "A member of the Northgate Building Group", "", 604, 1677, 0, 0, T, 8},       \
      {"?FORM", K::Label, "Invoice", "", 5813, 10, 0, 0, T, 20},                                        \
      {"?FORM", K::Box, "", "", 5354, 365, 875, 625}, {"?FORM", K::Line, "", "", 5354, 656, 875, 0},    \
      {"?FORM", K::Box, "", "", 6313, 365, 875, 625}, {"?FORM", K::Line, "", "", 6313, 656, 875, 0},    \
      {"?FORM", K::Label, "DATE", "", 5604, 417, 0, 0, T, 10},                                          \
      {"?FORM", K::Label, "INVOICE #", "", 6406, 417, 0, 0, T, 10},                                     \
      {"?FORM", K::Field, LINE_A, "s50", 5365, 1073, 0, 0, T, 10},                                      \
      {"?FORM", K::Field, LINE_B, "s50", 5365, 1229, 0, 0, T, 10},                                      \
      {"?FORM", K::Field, LINE_C, "s50", 5365, 1385, 0, 0, T, 10},                                      \
      {"?FORM", K::Label, "Tel (406) 555-0166   Fax (406) 555-0167", "", 5365, 1615, 0, 0, T, 7},       \
      {"?FORM", K::Label, "BILL TO:", "", 188, 2781, 0, 0, T, 8},                                       \
      {"?FORM", K::Box, "", "", 135, 2927, 3344, 990},                                                  \
      {"?FORM", K::Box, "", "", 5104, 3250, 2781, 667}, {"?FORM", K::Line, "", "", 5104, 3573, 2781, 0}, \
      {"?FORM", K::Line, "", "", 6490, 3250, 0, 667},                                                   \
      {"?FORM", K::Label, "TERMS", "", 5604, 3333, 0, 0, T, 10},                                        \
      {"?FORM", K::Label, "TMC Project Title", "", 6635, 3333, 0, 0, T, 10},                            \
      {"?FORM", K::Box, "", "", 135, 4000, 7750, 5375}, {"?FORM", K::Line, "", "", 135, 4313, 7750, 0}, \
      {"?FORM", K::Line, "", "", 1240, 4000, 0, 5375}, {"?FORM", K::Line, "", "", 2365, 4000, 0, 5375}, \
      {"?FORM", K::Line, "", "", 5365, 4000, 0, 5375}, {"?FORM", K::Line, "", "", 6490, 4000, 0, 5375}, \
      {"?FORM", K::Label, "ITEM", "", 479, 4073, 0, 0, T, 10},                                          \
      {"?FORM", K::Label, "QUANTITY", "", 1427, 4073, 0, 0, T, 10},                                     \
      {"?FORM", K::Label, "DESCRIPTION", "", 3385, 4073, 0, 0, T, 10},                                  \
      {"?FORM", K::Label, "RATE", "", 5740, 4073, 0, 0, T, 10},                                         \
      {"?FORM", K::Label, "AMOUNT", "", 6875, 4073, 0, 0, T, 10},                                       \
      {"?FORM", K::Box, "", "", 135, 9448, 7750, 479}, {"?FORM", K::Line, "", "", 5375, 9448, 0, 479},  \
      {"?FORM", K::Label, "Total", "", 5448, 9552, 0, 0, T | Bold, 14}

// ---- ARTTelk ----

const BandRow tradeBands[] = {
    {"?FORM", BandKind::Form, 250, 500, 8000, 10500},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 5000},
    CRV_TRADE_DETAIL_BANDS,
    {"INVOICEFTR", BandKind::Fixed, 0, 10000, 8500, 600, PageAfter | RestartNumbering},
};

// A row's position counts from the corner of the band it names. ?HEADER starts at the page's
// corner but ?FORM at (250, 500), so a value and the cell drawn round it differ by that offset.
// The project cell begins at 6490 + 250 = 6740 and its rule lies at 3573 + 500 = 4073, hence the
// job's text at (6780, 4078). That text ends at 4078 + 337 = 4415, just above the box's bottom at
// 3250 + 667 + 500 = 4417. Moving the form band or one of its boxes means moving these values too.
const ControlRow tradeControls[] = {
    TELK_FORM("CoLine2", "CoLine3", "CoLine4"),
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 5740, 1271},
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 6698, 1281},
    // Within the "BILL TO:" box, a longer line ending in "…".
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 615, 3594, 3050, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 615, 3760, 3050, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 615, 3927, 3050, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 615, 4094, 3050, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 5500, 4177},
    // The job wraps within its cell of the stationery, under "TMC Project Title": three
    // lines small enough for the longest job's line, above the cell's bottom rule; a longer
    // one ends in "…".
    {"?HEADER", K::Text, "JobTitle", "", 6780, 4078, 1300, 337, invprint::Shorten, 7},
    // The item, or the cost code's reference, within the column (to its rule at 1490).
    {"INVOICEDET", K::Field, "LineItem", "s20", 500, 10, 940, 0, invprint::Shorten},
    {"INVOICEDET", K::Field, "ARDP:Quantity", "n-19.2b", 1208, 10},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 2844, 10, 2417, 0},
    {"INVOICEDET", K::Field, "ARDP:UnitPrice", "n-19.4b", 5313, 10},
    {"INVOICEDET", K::Field, "RetPercent", "n-7.2~%~b", 5938, 10},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2b", 6615, 10},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1281, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 2740, 115, 2750, 0},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 490, 0, 2417, 0},
    {"INVOICEFTR", K::Field, "Message1", "s27", 2917, 94},
    {"INVOICEFTR", K::Field, "ARIP:Discount", "n19.2b", 4229, 94},
    {"INVOICEFTR", K::Field, "Message2", "s19", 2917, 260, 1740, 0},
    {"INVOICEFTR", K::Field, "ARIP:DiscountExpires", "d1b", 4927, 260},
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6625, 135},
};

// The lines have the area from 5000 down to 5000 + 5000 = 10000, exactly the gap between the
// header band and the totals band fixed at 10000. A change to one of these heights has to be
// carried into the others, or lines and totals would overlap or drift from the form's boxes.
const LayoutTable tradeLayout{8500, 11000, {0, 5000, 8500, 5000}, tradeBands, tradeControls};

// ---- ARPTelk ----

const BandRow progressBands[] = {
    {"?FORM", BandKind::Form, 250, 500, 8000, 10500},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 5250},
    {"INVOICEDET", BandKind::Detail, 0, 0, 8219, 2458},
    {"RETENTIONDET", BandKind::Detail, 0, 0, 8219, 2458},
    {"?FOOTER", BandKind::Footer, 0, 9750, 8500, 700},
};

const ControlRow progressControls[] = {
    TELK_FORM("CoLine1", "CoLine2", "CoLine3"),
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1", 5802, 1250},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceNo", "s15", 6708, 1250},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 604, 3573, 3060, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 604, 3729, 3060, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 604, 3885, 3060, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 604, 4042, 3060, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:Terms", "s20", 5500, 4125},
    // As on the invoice: within its cell, above the cell's bottom rule.
    {"INVOICEHDR", K::Text, "JCH:JobName", "", 6780, 4078, 1300, 337, invprint::Shorten, 7},
    // The billing in the stationery's columns, clear of their rules: captions in the
    // description column (2615 to 5615 on the page), figures in the amount column.
    CRV_CONTRACT_ROWS("INVOICEDET", 2700, 2850, 6790, 1300, "ARIP:InvoiceDate", "d1", "ARIP:CurrentTotalBilling"),
    CRV_CONTRACT_VALUE("INVOICEDET", 1746, "Less: Retainage:", 2700, "ARIP:Retention", 6790, 1300),
    CRV_CONTRACT_VALUE("INVOICEDET", 1985, "Less: Prior Billings:", 2700, "ARIP:PriorBillings", 6790, 1300),
    CRV_CONTRACT_RULE("INVOICEDET", 2194, 6790, 1300),
    CRV_CONTRACT_VALUE("INVOICEDET", 2298, "Amount Due This Request:", 2700, "TotalAmt", 6790, 1300),
    CRV_CONTRACT_ROWS("RETENTIONDET", 2700, 2850, 6790, 1300, "ARIP:InvoiceDate", "d1", "ARIP:CurrentTotalBilling"),
    CRV_CONTRACT_VALUE("RETENTIONDET", 1746, "Retainage Withheld:", 2700, "ARIP:PriorRetention", 6790, 1300),
    CRV_CONTRACT_RULE("RETENTIONDET", 2194, 6790, 1300),
    CRV_CONTRACT_VALUE("RETENTIONDET", 2298, "Retainage Now Due:", 2700, "TotalAmt", 6790, 1300),
    // In the total box, left of "Total", below the column rules it would be struck by.
    {"?FOOTER", K::Text, "ARIP:Memo", "", 531, 240, 4896, 400},
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6365, 323},
};

// The detail area is the whole page because the header is itself a detail band here. Header and
// billing together take 5250 + 2458 = 7708, which ends above the footer at 9750. The area does not
// stop at the footer, so a taller detail band has to be checked against that figure by hand.
const LayoutTable progressLayout{8500, 11000, {0, 0, 8500, 11000}, progressBands, progressControls};

const CustomTrade kTrade{.name = "ARTTelk",
                         .layout = tradeLayout,
                         .font = {"Times New Roman", 10},
                         .jobTitle = true,
                         .discountTexts = true,
                         .retentionRows = true,
                         .costCodeReference = true};

// No retention switch is needed, as the layout has retainage rows of its own. The amounts in that
// layout all use the "n$-19.2" picture, those from the shared contract rows included, in line with
// the currency setting.
const CustomProgress kProgress{.name = "ARPTelk",
                               .layout = progressLayout,
                               .font = {"Times New Roman", 10},
                               .currency = CurrencyAmounts::Every};

}  // namespace

// Takes no arguments: the invoices come from the work rows, and the print settings from globals,
// so both have to be in place before the call. The description is const, so a run leaves nothing
// in it for the next.
void ARTTelk() { RunCustomTrade(kTrade); }
// Works from the same work table as the invoices. The tests' rows of type 2 come out with the
// progress rows, and those of type 3 with "Retainage Now Due:".
void ARPTelk() { RunCustomProgress(kProgress); }

}  // namespace crv::ar
