/*
 * Registers the order and quote tables in one call.
 */
#include "platform/suite/crvdata/or.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

// A table added to or.h needs its own def() call here.
void registerOrTables() {
  ORHEADER_Rec::def();
  ORDETAIL_Rec::def();
  ORASHD_Rec::def();
  ORQHEAD_Rec::def();
  ORQDET_Rec::def();
  ORQASHD_Rec::def();
  ORSHIP_Rec::def();
  ORPHEAD_Rec::def();
  ORPDET_Rec::def();
  ORQPHEAD_Rec::def();
  ORQPDET_Rec::def();
}

}  // namespace crv
