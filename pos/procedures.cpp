// The point of sale procedure table: every procedure this folder exports.
#include "platform/abc/exports.h"
#include "pos/pointofsale.h"
#include "pos/printcashregisterreceipt.h"
#include "pos/totalsale.h"
#include "pos/updatecsdetail.h"
#include "pos/updatecsheader.h"

namespace crv::pos {
namespace {

const abc::ProcedureTable posProcedures{
    CRV_PROCEDURE(PointOfSale),
    CRV_PROCEDURE(UpdateCSHeader),
    CRV_PROCEDURE(UpdateCSDetail),
    CRV_PROCEDURE(TotalSale),
    CRV_PROCEDURE(PrintCashRegisterReceipt),
    CRV_PROCEDURE(DisplayReceipt),
};

}  // namespace
}  // namespace crv::pos
