// Invoice printing's procedure table: every procedure this folder exports.
#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/createarinvprt.h"
#include "invoice_print/designerprints.h"
#include "invoice_print/formatregistry.h"
#include "invoice_print/formats.h"
#include "invoice_print/printwindows.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

// Built during static initialisation, so a procedure is listed here instead of being registered by
// a call; a new export of this folder needs its own line.
const abc::ProcedureTable invoicePrintProcedures{
    CRV_PROCEDURE(ARInvoiceServer),
    CRV_PROCEDURE(CreateARInvPrt),
    CRV_PROCEDURE(PrintInvoices),
    CRV_PROCEDURE(LimitPrintInvoices),
    CRV_PROCEDURE(LimitReprintInvoices),
    CRV_PROCEDURE(ARInvoiceEmailSelect),
    CRV_PROCEDURE(PrintARInvFM),
    CRV_PROCEDURE(PrintARBillFM),
};

// The designer prints run for the company format code "ZazaDivov".
[[maybe_unused]] const bool designerFormatRegistered = [] {
  // The lambda exists to run this call during static initialisation; the bool it fills is read
  // nowhere, hence maybe_unused.
  registerDesignerInvoiceFormat();
  return true;
}();

const abc::ProcedureTable invoiceFormatProcedures{
    CRV_PROCEDURE(ART13006C),
    CRV_PROCEDURE(ARP13006C),
    CRV_PROCEDURE(ART13006Formatted),
    CRV_PROCEDURE(ARP13006Formatted),
    CRV_PROCEDURE(ART9050),
    CRV_PROCEDURE(ARP9050),
    CRV_PROCEDURE(ARP9040),
    CRV_PROCEDURE(ART13006),
    CRV_PROCEDURE(ART13405),
    CRV_PROCEDURE(ART9040),
    CRV_PROCEDURE(ARP13006),
    CRV_PROCEDURE(ARP13405),
    CRV_PROCEDURE(ART66L),
    CRV_PROCEDURE(ARP66L),
};

// A pair of formats run by the print server for a format code.
InvoiceFormat pair(const char* code, void (*trade)(), void (*progress)(), bool asksPrintType) {
  InvoiceFormat f;
  f.code = code;
  // formatProcedure adapts a plain void function to the callable the registry holds, which takes a
  // print request and returns an outcome.
  f.trade = formatProcedure(trade);
  f.progress = formatProcedure(progress);
  f.asksPrintType = asksPrintType;
  return f;
}

const InvoiceFormatRegistration format13006C{pair("13006C", ART13006C, ARP13006C, false)};
const InvoiceFormatRegistration format13006PF{pair("13006PF", ART13006Formatted, ARP13006Formatted, false)};
// The code is matched against the company's format code with regard to case: a company set to
// "9050" prints trade invoices through ART9050 and progress billings through ARP9050. The last
// argument decides whether the user is asked, before a pass, to choose between the pre-printed
// form and a preview.
const InvoiceFormatRegistration format9050{pair("9050", ART9050, ARP9050, true)};
const InvoiceFormatRegistration format9040{pair("9040", ART9040, ARP9040, true)};
const InvoiceFormatRegistration format13006{pair("13006", ART13006, ARP13006, true)};
const InvoiceFormatRegistration format13405{pair("13405", ART13405, ARP13405, true)};
const InvoiceFormatRegistration formatBlankPage{pair("Blank Page", ART66L, ARP66L, false)};

}  // namespace
}  // namespace crv::ar
