/*
 * Defines the ORQASHD table, declared in its header, as ORQAsHd.
 */
#include "platform/suite/crvdata/or/orqashd.h"

namespace crv {

CRV_DEFINE_TABLE(ORQASHD, ORQA, "ORQAsHd", "")

}  // namespace crv
