/*
 * Registers the job cost tables by calling def on each record type; a table added to jc.h needs
 * its own line here as well, or it stays out of this registration.
 */
#include "platform/suite/crvdata/jc.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

void registerJcTables() {
  JCHEADER_Rec::def();
  JCPHASE_Rec::def();
  JCCOST_Rec::def();
  JCCOH_Rec::def();
  JCCOD_Rec::def();
  JCBILLHD_Rec::def();
  JCBILLDET_Rec::def();
  JCMANAGER_Rec::def();
  JCLIMITS_Rec::def();
  JCBILLCODE_Rec::def();
  JCCODE_Rec::def();
  JCACT_Rec::def();
  JCACTCO_Rec::def();
  JCACTLNK_Rec::def();
  JCACTPRE_Rec::def();
  JCCODELINK_Rec::def();
  JCEXCEPT_Rec::def();
  JCPIECE_Rec::def();
  JCWAGE_Rec::def();
}

}  // namespace crv
