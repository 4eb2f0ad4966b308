// The receipt entry procedure table: every procedure this folder exports.
#include "platform/abc/exports.h"
#include "receipts/browsearrecpt.h"
#include "receipts/browseinvoicevoid.h"
#include "receipts/receiptcard.h"
#include "receipts/reconcilebrowse.h"
#include "receipts/reconcilearrecpt.h"
#include "receipts/unreconcile.h"
#include "receipts/confirmoverpayment.h"
#include "receipts/selectglbatch.h"
#include "receipts/selectrectype.h"
#include "receipts/updatearbatchr.h"
#include "receipts/updatearmiscrecpt.h"
#include "receipts/updatearrecpt.h"
#include "receipts/updatereceiptitem.h"
#include "receipts/voidingoptions.h"

namespace crv::ar {
namespace {

// Nothing else in this file refers to the table, and its name is local to the file, so whatever it
// does happens when it is constructed at program start. A new procedure needs its header included
// above and its own row here. ResendQueuedCardWork is the one row taken from receiptcard.h; the
// other functions of that header are not listed.
const abc::ProcedureTable receiptEntryProcedures{
    CRV_PROCEDURE(BrowseARRecpt),
    CRV_PROCEDURE(UpdateARRecpt),
    CRV_PROCEDURE(SelectRecType),
    CRV_PROCEDURE(UpdateReceiptItem),
    CRV_PROCEDURE(ConfirmOverpayment),
    CRV_PROCEDURE(SelectGLBatch),
    CRV_PROCEDURE(UpdateARBatchR),
    CRV_PROCEDURE(UpdateARMiscRecpt),
    CRV_PROCEDURE(UpdateARMiscReceiptWarning),
    CRV_PROCEDURE(BrowseInvoiceVoid),
    CRV_PROCEDURE(GetBatchNumber2),
    CRV_PROCEDURE(GetReceiptBatchNumber),
    CRV_PROCEDURE(SelectRBatch),
    CRV_PROCEDURE(ReconcileBrowse),
    CRV_PROCEDURE(ConfirmReconcile),
    CRV_PROCEDURE(ConfirmRefund),
    CRV_PROCEDURE(Unreconcile),
    CRV_PROCEDURE(ReconcileARRecpt),
    CRV_PROCEDURE(ResendQueuedCardWork),
};

}  // namespace
}  // namespace crv::ar
