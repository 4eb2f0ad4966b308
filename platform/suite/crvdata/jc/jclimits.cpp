/*
 * Defines the JCLIMITS table, declared in its header, as JCLimits.
 */
#include "platform/suite/crvdata/jc/jclimits.h"

namespace crv {

CRV_DEFINE_TABLE(JCLIMITS, JCL, "JCLimits", "")

}  // namespace crv
