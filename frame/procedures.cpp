// The frame's procedure table: the module library's start and end, as the host calls them.
#include "frame/module.h"
#include "platform/abc/exports.h"

namespace crv::ar {
namespace {

const abc::ProcedureTable frameProcedures{
    CRV_PROCEDURE_AS(CRVAR_INIT, "CRVAR:INIT"),
    CRV_PROCEDURE_AS(CRVAR_KILL, "CRVAR:KILL"),
};

}  // namespace
}  // namespace crv::ar
