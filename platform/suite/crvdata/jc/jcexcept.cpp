/*
 * Defines the JCExcept table, with JCEX as its second name.
 */
#include "platform/suite/crvdata/jc/jcexcept.h"

namespace crv {

CRV_DEFINE_TABLE(JCEXCEPT, JCEX, "JCExcept", "")

}  // namespace crv
