/*
 * Defines the JCWAGE table, declared in its header, as JCWage.
 */
#include "platform/suite/crvdata/jc/jcwage.h"

namespace crv {

CRV_DEFINE_TABLE(JCWAGE, JCW, "JCWage", "")

}  // namespace crv
