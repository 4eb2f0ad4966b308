/*
 * Defines the PRStLiab table, registered when this object is linked in.
 */
#include "platform/suite/crvdata/pr/prstliab.h"

namespace crv {

CRV_DEFINE_TABLE(PRSTLIAB, PRSL, "PRStLiab", "")

}  // namespace crv
