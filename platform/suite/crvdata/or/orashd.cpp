/*
 * Defines the ORASHD table, declared in its header, as ORAsHd.
 */
#include "platform/suite/crvdata/or/orashd.h"

namespace crv {

CRV_DEFINE_TABLE(ORASHD, ORA, "ORAsHd", "")

}  // namespace crv
