#pragma once
// The aging report: open posted invoices and unapplied posted receipts of a saved aging
// format (ReportFilter = its id), aged by due date into Current and four periods.
namespace crv::ar {

void PrintARAging();

}  // namespace crv::ar
