// The card processing procedure table: every procedure this folder exports.
#include "cards/updatecsauthb.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable cardProcedures{
    CRV_PROCEDURE(UpdateCSAuthB),
};

}  // namespace
}  // namespace crv::ar
