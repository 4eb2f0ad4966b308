// The receipt printing procedure table: every procedure this folder exports.
#include "platform/abc/exports.h"
#include "receipts/printing/receiptprinting.h"

namespace crv::ar::receiptprint {
namespace {

const abc::ProcedureTable receiptPrintingProcedures{
    CRV_PROCEDURE(CreateARInvPrtRec),
    CRV_PROCEDURE(PrintCashReceipt),
    CRV_PROCEDURE(PrintDepositTicket),
    CRV_PROCEDURE(GetCashCount),
    CRV_PROCEDURE(ExportPostedReceipts),
    CRV_PROCEDURE(PrintARReceiptsProof),
    CRV_PROCEDURE(BrowseARReceiptProofLimits),
    CRV_PROCEDURE(UpdateARReceiptProofLimits),
};

}  // namespace
}  // namespace crv::ar::receiptprint
