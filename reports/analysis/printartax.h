#pragma once
// The sales tax report of the posted invoices from a saved tax report format (ReportFilter =
// its id): invoice detail by tax code, or the streamlined summary by state.
namespace crv::ar {

void PrintARTax();

}  // namespace crv::ar
