#pragma once
// The designer prints of invoices: PrintARInvFM (the trade pass, one row per invoice line)
// and PrintARBillFM (the progress pass, one row per invoice), each through a form file the
// user designs, over the printing user's work rows. FRB::REPORTSEARCHPATH and
// FRB::REPORTFILENAME name the form; FRB::REPORTEDITACTION not 0 opens the designer on it.
//
// The names a form may use are the print's catalogue: the work file's fields, the invoice's
// lines (trade), its job and its customer, and six values (CompanyName, CompanyLine1 to
// CompanyLine4, UserID). Trade names are the field labels ("ARIP:InvoiceID"); progress names
// have blanks between the words ("ARIP:Invoice ID").
#include <string>

namespace crv::ar {

void PrintARInvFM();
void PrintARBillFM();

// The catalogue's tree text for the designer, and how many names it binds.
std::string invoiceCatalogueTree(bool trade);
int invoiceCatalogueNames(bool trade);

// The form a new company prints with: <data folder>\Forms\PrintARInvFM.frm (or
// PrintARBillFM.frm), written from the built-in form when it is not there. Answers its path.
std::string defaultInvoiceForm(bool trade);
std::string defaultInvoiceFormText(bool trade);

// The designer format of the print server (code "ZazaDivov"): registered by the folder.
void registerDesignerInvoiceFormat();

}  // namespace crv::ar
