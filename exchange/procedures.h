#pragma once
// The invoice import and export procedures, as the export table names them.
//
//   ImportARInv             "Import AR Invoices" for the batch in the ARBATCH buffer
//   BrowseErrQue            the errors of the last reading; Proceed or Cancel
//   AskNewJob               a name for the job in JOBFIELD, typed into ReportFilter
//   UpdateARInvImport       an import source (the JCLIMITS buffer; GLOBALREQUEST)
//   UpdateARInvImportItem   one header item of the source form's list
//   UpdateARDetailImportItem one detail item of the source form's list
//   BrowseCustTable         the customer-number table of the source in the JCLIMITS buffer
//   UpdateCustTable         one row of it (the PRTIMX buffer; GLOBALREQUEST)
//   ExportARInv             the export of the batch in the ARBATCH buffer
namespace crv::exchange {

void ImportARInv();
void BrowseErrQue();
void AskNewJob();
void UpdateARInvImport();
void UpdateARInvImportItem();
void UpdateARDetailImportItem();
void BrowseCustTable();
void UpdateCustTable();
void ExportARInv();

}  // namespace crv::exchange
