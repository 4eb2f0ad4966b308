/*
 * Defines the PREmpF table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/prempf.h"

namespace crv {

CRV_DEFINE_TABLE(PREMPF, PREF, "PREmpF", "")

}  // namespace crv
