/*
 * Defines the ARRetRec table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/arretrec.h"

namespace crv {

CRV_DEFINE_TABLE(ARRETREC, ARRR, "ARRetRec", "")

}  // namespace crv
