#pragma once
// The customer history: posted invoices with what the posted receipts applied to them,
// posted receipts with what they paid, by customer, from a saved history format
// (ReportFilter = its id).
namespace crv::ar {

void PrintARHistory();

}  // namespace crv::ar
