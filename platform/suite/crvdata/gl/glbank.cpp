/*
 * Defines the GLBANK table, keyed by the bank's ledger account.
 */
#include "platform/suite/crvdata/gl/glbank.h"

namespace crv {

CRV_DEFINE_TABLE(GLBANK, GLBK, "GLBank", "")

}  // namespace crv
