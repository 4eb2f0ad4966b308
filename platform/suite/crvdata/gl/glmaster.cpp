/*
 * Defines the GLMASTER table, the ledger's accounts, keyed by account number.
 */
#include "platform/suite/crvdata/gl/glmaster.h"

namespace crv {

CRV_DEFINE_TABLE(GLMASTER, GLM, "GLMaster", "")

}  // namespace crv
