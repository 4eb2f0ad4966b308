/*
 * Defines the APDETB table with APDB as its short name.
 */
#include "platform/suite/crvdata/ap/apdetb.h"

namespace crv {

CRV_DEFINE_TABLE(APDETB, APDB, "APDetB", "")

}  // namespace crv
