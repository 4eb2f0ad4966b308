/*
 * Runs def() once for each record type that cs.h gathers; a new table needs its line here.
 */
#include "platform/suite/crvdata/cs.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

void registerCsTables() {
  CSBATCH_Rec::def();
  CSHEADB_Rec::def();
  CSDETB_Rec::def();
  CSAUTHB_Rec::def();
  CSAUTH_Rec::def();
  CSHEADER_Rec::def();
  CSDETAIL_Rec::def();
  CSDENOM_Rec::def();
  CSDRAWLOG_Rec::def();
}

}  // namespace crv
