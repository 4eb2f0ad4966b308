// The card processing procedure table: every procedure this folder exports.
#include "cards/cardmessage.h"
#include "cards/processcardbatch.h"
#include "cards/processcardtransaction.h"
#include "cards/updatecsauthb.h"
#include "platform/abc/exports.h"

namespace crv::cards {
namespace {

const abc::ProcedureTable cardProcedures{
    CRV_PROCEDURE(ProcessCardTransaction),
    CRV_PROCEDURE(ProcessCardTransaction4),
    CRV_PROCEDURE(CardMessage),
    CRV_PROCEDURE(GetVoiceAuth),
    CRV_PROCEDURE(ProcessCardBatch),
};

}  // namespace
}  // namespace crv::cards

namespace crv::ar {
namespace {

const abc::ProcedureTable cardProcedures{
    CRV_PROCEDURE(UpdateCSAuthB),
};

}  // namespace
}  // namespace crv::ar
