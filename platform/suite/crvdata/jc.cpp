#include "platform/suite/crvdata/jc.h"

namespace crv {

CRV_DEFINE_TABLE(JCHEADER, JCH, "JCHeader", "")
CRV_DEFINE_TABLE(JCPHASE, JCP, "JCPhase", "")
CRV_DEFINE_TABLE(JCCOST, JCC, "JCCost", "")
CRV_DEFINE_TABLE(JCCOH, JCCOH, "JCCOH", "")
CRV_DEFINE_TABLE(JCCOD, JCCOD, "JCCOD", "")
CRV_DEFINE_TABLE(JCBILLHD, JCBH, "JCBillHd", "")
CRV_DEFINE_TABLE(JCBILLDET, JCBD, "JCBillDet", "")
CRV_DEFINE_TABLE(JCMANAGER, JCM, "JCManager", "")
CRV_DEFINE_TABLE(JCLIMITS, JCL, "JCLimits", "")
CRV_DEFINE_TABLE(JCBILLCODE, JCB, "JCBillCode", "")
CRV_DEFINE_TABLE(JCCODE, JCD, "JCCode", "")
CRV_DEFINE_TABLE(JCACT, JCACT, "JCAct", "")
CRV_DEFINE_TABLE(JCACTCO, JCACTCO, "JCActCO", "")
CRV_DEFINE_TABLE(JCACTLNK, JCACTLNK, "JCActLnk", "")
CRV_DEFINE_TABLE(JCACTPRE, JCACTPRE, "JCActPre", "")
CRV_DEFINE_TABLE(JCCODELINK, JCCL, "JCCodeLink", "")
CRV_DEFINE_TABLE(JCEXCEPT, JCEX, "JCExcept", "")
CRV_DEFINE_TABLE(JCPIECE, JCPC, "JCPiece", "")
CRV_DEFINE_TABLE(JCWAGE, JCW, "JCWage", "")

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
