#include "platform/suite/crvdata/ap.h"

namespace crv {

CRV_DEFINE_TABLE(APVENDOR, APV, "APVendor", "")
CRV_DEFINE_TABLE(APBATCH, APB, "APBatch", "")
CRV_DEFINE_TABLE(APINVB, APIB, "APInvB", "")
CRV_DEFINE_ALIAS(APINVB, APIB1, "APIBALIAS")
CRV_DEFINE_TABLE(APINV, API, "APInv", "")
CRV_DEFINE_TABLE(APDETAIL, APD, "APDetail", "")
CRV_DEFINE_TABLE(APDETB, APDB, "APDetB", "")
CRV_DEFINE_TABLE(APDETPMB, APDPB, "APDetPmB", "")
CRV_DEFINE_TABLE(APDETPMT, APDP, "APDetPmt", "")
CRV_DEFINE_TABLE(APHIST, APHS, "APHist", "")
CRV_DEFINE_TABLE(APINVPMB, APIPB, "APInvPmB", "")
CRV_DEFINE_TABLE(APINVPMT, APIP, "APInvPmt", "")
CRV_DEFINE_TABLE(APLIMITS, APL, "APLimits", "")
CRV_DEFINE_TABLE(POMASTER, POM, "POMaster", "")
CRV_DEFINE_TABLE(PODETAIL, POD, "PODetail", "")
CRV_DEFINE_TABLE(PODETSER, PODS, "PODetSer", "")
CRV_DEFINE_TABLE(POREC, POR, "PORec", "")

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
