/*
 * Defines the JCAct table, with JCACT as both of the macro's names.
 */
#include "platform/suite/crvdata/jc/jcact.h"

namespace crv {

CRV_DEFINE_TABLE(JCACT, JCACT, "JCAct", "")

}  // namespace crv
