#pragma once
// Rows the customers' progress layouts repeat, each at its own places: the contract on the
// left of a billing (original, change orders, current), the summary of a progress billing
// and the retained amount a final retention billing asks for.
#include "invoice_print/formlayout.h"

// Original contract, change orders (and a rule over) the current contract: captions from
// CX, figures at VX.
#define CRV_LEFT_CONTRACT(BAND, Y1, Y2, Y3, CX, VX)                                                        \
  {BAND, K::Label, "Original Contract:", "", CX, Y1}, {BAND, K::Field, "JCH:OriginalContract", "n-19.2", VX, Y1}, \
      {BAND, K::Label, "Change Orders:", "", (CX) + 104, Y2}, {BAND, K::Field, "ChangeOrder", "n-19.2", VX, Y2}, \
      {BAND, K::Line, "", "", (VX) + 400, (Y3) - 10, 1000, 0},                                               \
      {BAND, K::Label, "Current Contract:", "", (CX) + 21, Y3}, {BAND, K::Field, "JCH:CurrentContract", "n-19.2", VX, Y3}

// Prior billings and prior retention, with their percentages at PX when PCT is given.
#define CRV_PRIOR_ROWS(BAND, Y1, Y2, CX, PX, VX)                                                      \
  CRV_LABEL_VALUE(BAND, Y1, "Prior Billings:", CX, "PriorBillingsPercent", "s9", PX),                 \
      {BAND, K::Field, "ARIP:PriorBillings", "n-19.2", VX, Y1},                                       \
      CRV_LABEL_VALUE(BAND, Y2, "Prior Retention:", (CX) - 135, "PriorRetentionPer", "s9", PX),       \
      {BAND, K::Field, "ARIP:PriorRetention", "n-19.2", VX, Y2}

// A right-hand summary row: the caption right-aligned in RX..RX+RW, the figure at VX.
#define CRV_SUMMARY_ROW(BAND, Y, CAPTION, VALUE, RX, RW, VX) \
  CRV_RIGHT_VALUE(BAND, Y, CAPTION, RX, RW, 208, VALUE, "n-19.2", VX)
#define CRV_SUMMARY_RULE(BAND, Y, VX) {BAND, K::Line, "", "", (VX) + 400, Y, 880, 0}

// A progress billing's summary without the gross row: contract and prior billings, then the
// current contract down to the net billing on the right. FX and FW: the form's frame in the
// band, which the rule across spans.
#define CRV_PROGRESS_SUMMARY(BAND, FX, FW, LX, LV, PCX, PX, PV, RX, RW, RV, PCTX)                            \
  CRV_LEFT_CONTRACT(BAND, 208, 385, 563, LX, LV), CRV_PRIOR_ROWS(BAND, 208, 385, PCX, PX, PV),             \
      {BAND, K::Line, "", "", FX, 760, FW, 0},                                                              \
      CRV_SUMMARY_ROW(BAND, 885, "Current Contract:", "JCH:CurrentContract", RX, RW, RV),                   \
      CRV_RIGHT_VALUE(BAND, 1063, "Current % Complete:", RX, RW, 208, "CurrentPercentComplete", "s12", PCTX), \
      CRV_SUMMARY_RULE(BAND, 1219, RV),                                                                     \
      CRV_SUMMARY_ROW(BAND, 1240, "Current Total Billing:", "ARIP:CurrentTotalBilling", RX, RW, RV),        \
      CRV_SUMMARY_ROW(BAND, 1417, "Less: Prior Billings:", "ARIP:PriorBillings", RX, RW, RV),               \
      {BAND, K::Field, "SubRetention", "s24", RX, 1594, RW, 208, Right},                                    \
      {BAND, K::Field, "ARIP:Retention", "n-19.2", RV, 1594}, CRV_SUMMARY_RULE(BAND, 1750, RV),             \
      CRV_SUMMARY_ROW(BAND, 1771, "Net Billing:", "TotalAmt", RX, RW, RV)

// A final retention billing: the job (from TX, TW wide), the contract, the prior billings and
// the retained amount now due (caption at CAPX, amount at TOTX), within the form's frame (FX,
// FW).
#define CRV_RETENTION_SUMMARY(BAND, FX, FW, TX, TW, LX, LV, PCX, PV, CAPX, TOTX)                            \
  {BAND, K::Field, "JobTitle", "s100", TX, 0, TW, 0, invprint::Shorten}, {BAND, K::Line, "", "", FX, 229, FW, 0},                 \
      CRV_LEFT_CONTRACT(BAND, 271, 448, 625, LX, LV),                                                          \
      CRV_LABEL_VALUE(BAND, 271, "Prior Billings:", PCX, "ARIP:PriorBillings", "n-19.2", PV),                  \
      CRV_LABEL_VALUE(BAND, 448, "Prior Retention:", (PCX) - 135, "ARIP:PriorRetention", "n-19.2", PV),        \
      {BAND, K::Line, "", "", FX, 823, FW, 0},                                                                 \
      CRV_LABEL_VALUE(BAND, 979, "Please Remit the Following Retained Amount:", CAPX, "TotalAmt", "n$-19.2", TOTX)

// A caption at CX and its figure, right-aligned in VX..VX+VW (VW 0: the picture's own width
// from VX), in "n$-19.2".
#define CRV_CONTRACT_VALUE(BAND, Y, CAPTION, CX, VALUE, VX, VW) \
  {BAND, K::Label, CAPTION, "", CX, Y}, {BAND, K::Field, VALUE, "n$-19.2", VX, Y, VW, 0, invprint::Right}
// The rule over a figure of that column.
#define CRV_CONTRACT_RULE(BAND, Y, VX, VW) {BAND, K::Line, "", "", (VW) ? (VX) + (VW) - 1200 : (VX) + 300, Y, 1200, 0}

// The contract rows of the Telk and Morbeck billings: the job's title wrapping within TW from
// CX (two lines before the first row), captions at CX, figures in VX..VX+VW, and the "Work
// Completed By" row with its date (DATE, PIC) and amount.
#define CRV_CONTRACT_ROWS(BAND, CX, TW, VX, VW, DATE, PIC, WORKED)                                          \
  {BAND, K::Text, "JobTitle", "", CX, 0, TW, 0},                                                             \
      CRV_CONTRACT_VALUE(BAND, 433, "Original Contract Amount:", CX, "JCH:OriginalContract", VX, VW),        \
      CRV_CONTRACT_VALUE(BAND, 663, "Change Orders:", CX, "ChangeOrder", VX, VW),                            \
      CRV_CONTRACT_RULE(BAND, 850, VX, VW),                                                                  \
      CRV_CONTRACT_VALUE(BAND, 965, "Revised Contract Amount:", CX, "JCH:CurrentContract", VX, VW),          \
      CRV_LABEL_VALUE(BAND, 1506, "Work Completed By", CX, DATE, PIC, (CX) + 1330),                          \
      {BAND, K::Field, WORKED, "n$-19.2", VX, 1506, VW, 0, invprint::Right}
