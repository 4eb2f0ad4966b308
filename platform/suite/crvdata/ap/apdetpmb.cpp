/*
 * Defines the APDETPMB table with APDPB as its short name.
 */
#include "platform/suite/crvdata/ap/apdetpmb.h"

namespace crv {

CRV_DEFINE_TABLE(APDETPMB, APDPB, "APDetPmB", "")

}  // namespace crv
