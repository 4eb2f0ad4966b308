#pragma once
// The proof listing of the tagged invoice batches (TAGQUE) before posting, from a saved proof
// format (ReportFilter = its id): the trade invoices with their lines, then the progress and
// final retention billings with their jobs' contract figures.
namespace crv::ar {

void PrintARIProof();

}  // namespace crv::ar
