/*
 * Defines the JCActPre table, with JCACTPRE as both of the macro's names.
 */
#include "platform/suite/crvdata/jc/jcactpre.h"

namespace crv {

CRV_DEFINE_TABLE(JCACTPRE, JCACTPRE, "JCActPre", "")

}  // namespace crv
