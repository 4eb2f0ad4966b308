// Invoice printing's procedure table: every procedure this folder exports.
#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/createarinvprt.h"
#include "invoice_print/printwindows.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable invoicePrintProcedures{
    CRV_PROCEDURE(ARInvoiceServer),
    CRV_PROCEDURE(CreateARInvPrt),
    CRV_PROCEDURE(PrintInvoices),
    CRV_PROCEDURE(LimitPrintInvoices),
    CRV_PROCEDURE(LimitReprintInvoices),
    CRV_PROCEDURE(ARInvoiceEmailSelect),
};

}  // namespace
}  // namespace crv::ar
