/*
 * Defines the JCCode table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/jc/jccode.h"

namespace crv {

CRV_DEFINE_TABLE(JCCODE, JCD, "JCCode", "")

}  // namespace crv
