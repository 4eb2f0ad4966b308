/*
 * Defines the JCCodeLink table, with JCCL as its second name.
 */
#include "platform/suite/crvdata/jc/jccodelink.h"

namespace crv {

CRV_DEFINE_TABLE(JCCODELINK, JCCL, "JCCodeLink", "")

}  // namespace crv
