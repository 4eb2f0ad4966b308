#pragma once
// The job status report: per job of a saved job status format (ReportFilter = its id), its
// contract, change orders, posted billings and the posted receipts applied to them, as of
// the format's date.
namespace crv::ar {

void PrintARJobStatus();

}  // namespace crv::ar
