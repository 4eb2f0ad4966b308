#pragma once
// The print work files of orders (ORPHEAD with ORPDET) and quotes (ORQPHEAD with ORQPDET):
// per user, one header row per document with its address lines laid out, and its lines
// with the bundles expanded. The fixed forms and the designer prints read them; nothing
// else writes them.
//
//   CreateORPrint     DECIMALVARIABLE: an order id; 0 with the order-print limits row's id in
//                     ReportFilter; 999999999 the sample order
//   CreateQuotePrint  DECIMALVARIABLE: a quote id; 999999999 the sample quote; 0 nothing
//
// Every build first removes the user's earlier rows, header and lines alike (the lines carry
// the user too, so two users printing the same order never share or delete each other's
// lines), and writes everything in one transaction: a build that cannot be written leaves
// the user's work file empty. A build counts nothing: an order or quote is counted as printed
// by raiseOrderPrintCounts / raiseQuotePrintCounts once its document has really gone out.
#include <string>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar {

namespace orderprint {
// The company heading of the designer prints, filled by every build.
inline Str<50> CompanyName, CompanyLine1, CompanyLine2, CompanyLine3, CompanyLine4;

// The id the sample documents carry.
inline constexpr Long SampleId = static_cast<Long>(2222222222u);
inline constexpr Long sampleSequence(unsigned n) { return static_cast<Long>(2222222222u + n); }
inline constexpr Long SampleRequest = 999999999;

// "City, ST  Zip": the state alone when the city is blank.
std::string cityLine(const std::string& city, const std::string& state, const std::string& zip);
// Address lines 1 to 3 of a document: line 2 and 3 cut to 35; a blank second line takes
// the city line up.
struct Lines3 {
  std::string l1, l2, l3;
};
Lines3 addressLines(const std::string& add1, const std::string& add2, const std::string& city);

// The company's first settings row (blank when there is none).
SYSTEMS_Rec companySettings();
// Whether an order passes an order-print or pick-ticket limits row: the order range, the
// customer range by number ('N') or name ('A'), status 1 with "open", 2 with "partially
// fulfilled" and (order print) 3 with "filled"; a pick ticket also leaves out orders of status
// 3 and those already printed unless the row includes them.
bool orderPassesLimits(const ORHEADER_Rec& order, const ARLIMITS_Rec& limits, bool pickTicket);
// The limits row named by ReportFilter (blank when none).
ARLIMITS_Rec limitsOfReportFilter();
}  // namespace orderprint

void CreateORPrint();
void CreateQuotePrint();

// Raise the print count of every real order (quote) in the user's work rows by one, and
// answer how many were raised.
int raiseOrderPrintCounts();
int raiseQuotePrintCounts();

}  // namespace crv::ar
