/*
 * Defines the CSDETB table, the sale lines that csdetb.h lays out.
 */
#include "platform/suite/crvdata/cs/csdetb.h"

namespace crv {

CRV_DEFINE_TABLE(CSDETB, CSDB, "CSDetB", "")

}  // namespace crv
