/*
 * Calls def() on each payables and purchasing table in turn, so one call registers the family; a
 * table added to it needs its own line here.
 */
#include "platform/suite/crvdata/ap.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

void registerApTables() {
  APVENDOR_Rec::def();
  APBATCH_Rec::def();
  APINVB_Rec::def();
  APINV_Rec::def();
  APDETAIL_Rec::def();
  APDETB_Rec::def();
  APDETPMB_Rec::def();
  APDETPMT_Rec::def();
  APHIST_Rec::def();
  APINVPMB_Rec::def();
  APINVPMT_Rec::def();
  APLIMITS_Rec::def();
  POMASTER_Rec::def();
  PODETAIL_Rec::def();
  PODETSER_Rec::def();
  POREC_Rec::def();
}

}  // namespace crv
