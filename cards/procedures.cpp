// The card processing procedure table: every procedure this folder exports.
#include "cards/cardmessage.h"
#include "cards/chargeitpro.h"
#include "cards/printcreditcardreceipt.h"
#include "cards/processgiftcard.h"
#include "cards/processcardbatch.h"
#include "cards/processcardtransaction.h"
#include "cards/processcardtransaction2.h"
#include "cards/processcardtransaction3.h"
#include "cards/updatecsauthb.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

// The table has internal linkage and nothing here reads it, so whatever it does happens through
// its construction during static initialisation. A new procedure needs its header included above
// as well as an entry here. ProcessCardTransaction4 keeps its own entry although it runs the same
// body as ProcessCardTransaction under a second name and window.
const abc::ProcedureTable cardProcedures{
    CRV_PROCEDURE(ProcessCardTransaction),
    CRV_PROCEDURE(ProcessCardTransaction4),
    CRV_PROCEDURE(CardMessage),
    CRV_PROCEDURE(GetVoiceAuth),
    CRV_PROCEDURE(ProcessCardBatch),
    CRV_PROCEDURE(ProcessCardTransaction2),
    CRV_PROCEDURE(ChargeItProNew),
    CRV_PROCEDURE(ProcessCardTransaction3),
    CRV_PROCEDURE(UpdateCSAuthB),
    CRV_PROCEDURE(ChargeItProProcess),
    CRV_PROCEDURE(ChargeItProReadFile),
    CRV_PROCEDURE(PrintCreditCardReceipt),
    CRV_PROCEDURE(ProcessGiftCard),
    CRV_PROCEDURE(GetCardAmount),
};

}  // namespace
}  // namespace crv::ar
