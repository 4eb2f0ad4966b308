// The invoice entry procedure table: every procedure this folder's billing share opens by name.
#include "invoices/updatearbill.h"
#include "invoices/updateardetail.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable billingProcedures{
    CRV_PROCEDURE(UpdateARBill),
    CRV_PROCEDURE(UpdateARDetail),
    CRV_PROCEDURE(GetPartsMessageAR),
};

}  // namespace
}  // namespace crv::ar
