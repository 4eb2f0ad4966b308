/*
 * Defines the CSDENOM table, keyed by its slot number.
 */
#include "platform/suite/crvdata/cs/csdenom.h"

namespace crv {

CRV_DEFINE_TABLE(CSDENOM, CSDN, "CSDenom", "")

}  // namespace crv
