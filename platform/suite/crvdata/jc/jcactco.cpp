/*
 * Defines the JCActCO table, with JCACTCO as both of the macro's names.
 */
#include "platform/suite/crvdata/jc/jcactco.h"

namespace crv {

CRV_DEFINE_TABLE(JCACTCO, JCACTCO, "JCActCO", "")

}  // namespace crv
