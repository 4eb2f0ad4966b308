// The card processing procedure table: every procedure this folder exports.
#include "cards/chargeitpro.h"
#include "cards/printcreditcardreceipt.h"
#include "cards/updatecsauthb.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable cardProcedures{
    CRV_PROCEDURE(UpdateCSAuthB),
    CRV_PROCEDURE(ChargeItProProcess),
    CRV_PROCEDURE(ChargeItProReadFile),
    CRV_PROCEDURE(PrintCreditCardReceipt),
};

}  // namespace
}  // namespace crv::ar
