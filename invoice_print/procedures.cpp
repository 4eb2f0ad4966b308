// Invoice printing's procedure table: every procedure this folder exports.
#include "invoice_print/arinvoiceserver.h"
#include "invoice_print/createarinvprt.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable invoicePrintProcedures{
    CRV_PROCEDURE(ARInvoiceServer),
    CRV_PROCEDURE(CreateARInvPrt),
};

}  // namespace
}  // namespace crv::ar
