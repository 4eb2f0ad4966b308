/*
 * Defines the JCCost table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/jc/jccost.h"

namespace crv {

CRV_DEFINE_TABLE(JCCOST, JCC, "JCCost", "")

}  // namespace crv
