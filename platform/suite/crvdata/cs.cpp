#include "platform/suite/crvdata/cs.h"

namespace crv {

CRV_DEFINE_TABLE(CSBATCH, CSB, "CSBatch", "")
CRV_DEFINE_TABLE(CSHEADB, CSHB, "CSHeadB", "")
CRV_DEFINE_ALIAS(CSHEADB, CSHA, "CSHEADBALIAS")
CRV_DEFINE_TABLE(CSDETB, CSDB, "CSDetB", "")
CRV_DEFINE_TABLE(CSAUTHB, CSAB, "CSAuthB", "")
CRV_DEFINE_TABLE(CSAUTH, CSA, "CSAuth", "")
CRV_DEFINE_TABLE(CSHEADER, CSH, "CSHeader", "")
CRV_DEFINE_TABLE(CSDETAIL, CSD, "CSDetail", "")

void registerCsTables() {
  CSBATCH_Rec::def();
  CSHEADB_Rec::def();
  CSDETB_Rec::def();
  CSAUTHB_Rec::def();
  CSAUTH_Rec::def();
  CSHEADER_Rec::def();
  CSDETAIL_Rec::def();
}

}  // namespace crv
