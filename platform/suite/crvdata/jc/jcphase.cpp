/*
 * Defines the JCPHASE table, declared in its header, as JCPhase.
 */
#include "platform/suite/crvdata/jc/jcphase.h"

namespace crv {

CRV_DEFINE_TABLE(JCPHASE, JCP, "JCPhase", "")

}  // namespace crv
