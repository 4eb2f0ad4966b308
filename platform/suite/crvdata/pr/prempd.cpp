/*
 * Defines the PREmpD table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/prempd.h"

namespace crv {

CRV_DEFINE_TABLE(PREMPD, PRED, "PREmpD", "")

}  // namespace crv
