// Pellam's invoices: the whole form always prints, with the company's own name and lines as
// its letterhead; the job's sales-tax flag chooses the tax sentence over the total.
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
using invprint::Times;
using invprint::White;

// The form of both layouts (from its origin, a quarter inch in): letterhead, the heading
// boxes, the lines box, the tax sentence, the total box and the remarks.
#define PELLAM_FORM(LINE3_Y, PHONE_Y)                                                               \
  {"?FORM", K::Label, "INVOICE", "", 4854, 396, 0, 0, Times, 34},                                  \
      {"?FORM", K::Field, "CoName", "s50", 729, 396, 3250, 0, Bold, 16},                           \
      {"?FORM", K::Label, "Paving, grading and site work since 1971", "", 729, 646, 0, 0, Bold | Italic}, \
      {"?FORM", K::Field, "CoLines12", "s101", 729, 802, 4000, 0, Shorten},                        \
      {"?FORM", K::Field, "CoLine3", "s50", 729, LINE3_Y},                                         \
      {"?FORM", K::Field, "CoPhone", "s21", 729, PHONE_Y}, {"?FORM", K::Field, "CoFax", "s21", 2292, PHONE_Y}, \
      {"?FORM", K::Label, "INVOICE NO:", "", 4760, 1167, 1302, 0, Bold | Right, 9},                \
      {"?FORM", K::Label, "INVOICE DATE:", "", 4760, 1354, 1302, 0, Bold | Right, 9},              \
      {"?FORM", K::Label, "Bill To:", "", 615, 1979, 0, 0, Bold, 8},                               \
      {"?FORM", K::Label, "Ship To:", "", 3969, 1979, 0, 0, Bold, 8},                              \
      {"?FORM", K::Box, "", "", 615, 3000, 6750, 479}, {"?FORM", K::Line, "", "", 615, 3198, 6750, 0}, \
      {"?FORM", K::Line, "", "", 2115, 3000, 0, 479}, {"?FORM", K::Line, "", "", 3740, 3000, 0, 479}, \
      {"?FORM", K::Line, "", "", 5615, 3000, 0, 479},                                              \
      {"?FORM", K::Label, "SALESPERSON", "", 615, 3052, 1500, 0, Centre, 8},                       \
      {"?FORM", K::Label, "JOB NUMBER", "", 2115, 3052, 1625, 0, Centre, 8},                       \
      {"?FORM", K::Label, "TERMS", "", 3740, 3052, 1875, 0, Centre, 8},                            \
      {"?FORM", K::Label, "CUSTOMER P.O.", "", 5615, 3052, 1750, 0, Centre, 8},                    \
      {"?FORM", K::Box, "", "", 615, 3604, 6760, 3156}, {"?FORM", K::Line, "", "", 615, 3802, 6760, 0}, \
      {"?FORM", K::Line, "", "", 6365, 3604, 0, 3156},                                             \
      {"?FORM", K::Label, "DESCRIPTION", "", 646, 3656, 0, 0, Bold, 8},                            \
      {"?FORM", K::Label, "AMOUNT", "", 6365, 3656, 1010, 0, Bold | Centre, 8},                    \
      {"?FORM", K::Field, "TaxableText", "s50", 760, 6552},                                        \
      {"?FORM", K::Box, "", "", 6365, 6760, 1010, 625},                                            \
      {"?FORM", K::Label, "TOTAL", "", 5469, 7042, 646, 0, Bold | Centre, 12},                     \
      {"?FORM", K::Label, "Please make all checks payable to Pellam Paving & Grading, Inc.", "", 615, 8344, 0, 0, 0, 9}, \
      {"?FORM", K::Label, "Questions about this invoice? Call Accounts Receivable at (712) 555-0187.", "", 615, 8510, \
       0, 0, 0, 9},                                                                                \
      {"?FORM", K::Label, "Please return yellow copy of invoice with your payment!", "", 615, 8688, 0, 0,      \
       Bold | Underline, 11},                                                                      \
      {"?FORM", K::Label, "THANK YOU FOR YOUR BUSINESS!", "", 2844, 9052, 0, 0, Bold, 10}

// ---- ARTPellam ----

const BandRow tradeBands[] = {
    {"?FORM", BandKind::Form, 250, 250, 8000, 10500},
    {"?HEADER", BandKind::Header, 0, 0, 8500, 3938},
    CRV_TRADE_DETAIL_BANDS,
    {"SUMMARY", BandKind::Fixed, 0, 6150, 8500, 800},
    {"INVOICEFTR", BandKind::Fixed, 0, 7000, 8500, 1500, PageAfter | RestartNumbering},
};

const ControlRow tradeControls[] = {
    PELLAM_FORM(948, 1094),
    {"?HEADER", K::Field, "ARIP:InvoiceNo", "s15", 6448, 1417},
    {"?HEADER", K::Field, "ARIP:InvoiceDate", "d1", 6448, 1604},
    // Ending before "Ship To:", a longer line ending in "…".
    {"?HEADER", K::Field, "ARIP:AddressLine1", "s50", 1375, 2219, 2775, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine2", "s50", 1375, 2385, 2775, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine3", "s50", 1375, 2552, 2775, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:AddressLine4", "s50", 1375, 2719, 2775, 0, invprint::Shorten},
    {"?HEADER", K::Field, "ARIP:ShipTo1", "s50", 4844, 2219},
    {"?HEADER", K::Field, "ARIP:ShipTo2", "s50", 4844, 2385},
    {"?HEADER", K::Field, "ARIP:ShipTo3", "s50", 4844, 2552},
    {"?HEADER", K::Field, "ARIP:ShipTo4", "s50", 4844, 2719},
    {"?HEADER", K::Field, "JCH:Salesman", "s20", 1010, 3542},
    {"?HEADER", K::Field, "ARIP:JobID", "s10", 2729, 3542},
    {"?HEADER", K::Field, "ARIP:Terms", "s20", 4146, 3542},
    // The job's first user field whole, or as much as the cell holds ending in "…".
    {"?HEADER", K::Field, "PurchaseOrder", "s40", 5969, 3542, 1396, 0, Centre | Shorten},
    {"INVOICEDET", K::Text, "ARDP:Description", "", 1010, 0, 5250, 0},
    {"INVOICEDET", K::Field, "ARDP:Amount", "n-19.2", 6219, 0},
    {"SPACE", K::Field, "ARDP:TextFlag", "n3", 1281, 0, 0, 0, White},
    {"TEXTLINE", K::Text, "ARDP:Text", "", 1010, 125, 4979, 0},
    // The parts of the total at the foot of the lines box, figures in its amount column.
    {"SUMMARY", K::Text, "SummaryCaptions", "", 4600, 0, 1900, 0, Right},
    {"SUMMARY", K::Text, "SummaryFigures", "", 6300, 0, 950, 0, Right},
    {"INVOICEFTR", K::Text, "ARIP:Memo", "", 1010, 62, 4677, 500},
    // Inside the total box (6615 to 7625 on the page), against its right side.
    {"INVOICEFTR", K::Field, "TotalAmt", "n$-19.2", 6660, 313, 920, 0, Right},
};

// The lines end above the parts of the total.
const LayoutTable tradeLayout{8500, 11000, {0, 4100, 8500, 2000}, tradeBands, tradeControls};

// ---- ARPPellam ----

const BandRow progressBands[] = {
    {"?FORM", BandKind::Form, 250, 250, 8000, 10500},
    {"INVOICEHDR", BandKind::Detail, 0, 0, 8500, 4250},
    {"INVOICEDET", BandKind::Detail, 10, 0, 8115, 0},
    {"RETENTIONDET", BandKind::Detail, 10, 0, 8219, 2458},
    {"?FOOTER", BandKind::Footer, 0, 6500, 8500, 1500},
};

const ControlRow progressControls[] = {
    PELLAM_FORM(958, 1115),
    // Clear of their captions, which end at 6312.
    {"INVOICEHDR", K::Field, "ARIP:InvoiceNo", "s15", 6448, 1406},
    {"INVOICEHDR", K::Field, "ARIP:InvoiceDate", "d1", 6448, 1583},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine1", "s50", 1385, 2208, 2765, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine2", "s50", 1385, 2417, 2765, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine3", "s50", 1385, 2625, 2765, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "ARIP:AddressLine4", "s50", 1385, 2833, 2765, 0, invprint::Shorten},
    {"INVOICEHDR", K::Field, "JCH:Salesman", "s20", 1000, 3521},
    {"INVOICEHDR", K::Field, "ARIP:JobID", "s10", 2708, 3521},
    {"INVOICEHDR", K::Field, "ARIP:Terms", "s20", 4313, 3521},
    {"INVOICEHDR", K::Field, "ARIP:PurchaseOrderID", "s15", 6229, 3521},
    // Within the lines box (855 to 7615 in the band): the captions and the figures before its
    // amount column left of its rule (6605), the summary's figures and their rules in the
    // column.
    {"INVOICEDET", K::Field, "JobTitle", "s100", 905, 0, 5600, 0, Shorten},
    CRV_PROGRESS_SUMMARY("INVOICEDET", 855, 6760, 1063, 1917, 3521, 4650, 4906, 4115, 2094, 6330, 6700),
    CRV_RETENTION_SUMMARY("RETENTIONDET", 855, 6760, 905, 6660, 1063, 1917, 3521, 4906, 3438, 6052),
    {"?FOOTER", K::Text, "ARIP:Memo", "", 1156, 677, 4771, 625},
    // Inside the total box (6615 to 7625 on the page), against its right side.
    {"?FOOTER", K::Field, "TotalAmt", "n$-19.2", 6660, 781, 920, 0, Right},
};

const LayoutTable progressLayout{8500, 11000, {0, 0, 8500, 11000}, progressBands, progressControls};

const CustomTrade kTrade{
    .name = "ARTPellam", .layout = tradeLayout, .font = {"Arial", 9}, .jobPurchaseOrder = true, .summaryBlock = true};

const CustomProgress kProgress{
    .name = "ARPPellam", .layout = progressLayout, .font = {"Arial", 10}, .jobSalesTaxText = true};

}  // namespace

void ARTPellam() { RunCustomTrade(kTrade); }
void ARPPellam() { RunCustomProgress(kProgress); }

}  // namespace crv::ar
