#include "platform/suite/crvdata/ar.h"

namespace crv {

CRV_DEFINE_TABLE(ARCUST, ARC, "ARCust", "")
CRV_DEFINE_TABLE(ARINV, ARI, "ARInv", "sequence=arinvoice")
CRV_DEFINE_ALIAS(ARINV, ARI1, "ARINVALIAS")
CRV_DEFINE_TABLE(ARDETAIL, ARD, "ARDetail", "sequence=ardetail")
CRV_DEFINE_TABLE(ARINVB, ARIB, "ARInvB", "sequence=arinvoice")
CRV_DEFINE_ALIAS(ARINVB, ARIB1, "ARINVBALIAS")
CRV_DEFINE_TABLE(ARDETB, ARDB, "ARDetB", "sequence=ardetail")
CRV_DEFINE_TABLE(ARBATCH, ARB, "ARBatch", "")
CRV_DEFINE_TABLE(ARINVC, ARIC, "ARInvC", "")
CRV_DEFINE_TABLE(ARBATCHR, ARBR, "ARBatchR", "")
CRV_DEFINE_TABLE(ARRCPTB, ARRB, "ARRcptB", "sequence=arreceipt")
CRV_DEFINE_TABLE(ARRCPT, ARR, "ARRcpt", "sequence=arreceipt")
CRV_DEFINE_TABLE(ARINVREB, ARIRB, "ARInvReB", "")
CRV_DEFINE_TABLE(ARINVREC, ARIR, "ARInvRec", "")
CRV_DEFINE_TABLE(ARRETREC, ARRR, "ARRetRec", "")
CRV_DEFINE_TABLE(ARRETRECB, ARRRB, "ARRetRecB", "")
CRV_DEFINE_TABLE(ARSHIPTO, ARS, "ARShipTo", "")
CRV_DEFINE_TABLE(ARTCODE, ART, "ARTCode", "")
CRV_DEFINE_TABLE(ARTITEM, ARTI, "ARTItem", "")
CRV_DEFINE_TABLE(ARZIPTAX, ARZ, "ARZipTax", "")
CRV_DEFINE_TABLE(ARLIMITS, ARL, "ARLimits", "")
CRV_DEFINE_TABLE(MEMLIMIT, ML, "MemLimit", "")
CRV_DEFINE_TABLE(LIMLIST, LL, "LimList", "")
CRV_DEFINE_TABLE(ARINVPRT, ARIP, "ARInvPrt", "")
CRV_DEFINE_TABLE(ARDETPRT, ARDP, "ARDetPrt", "")
CRV_DEFINE_TABLE(ARSPCUST, ARSC, "ARSPCust", "")
CRV_DEFINE_TABLE(ARSPINV, ARSI, "ARSPInv", "")
CRV_DEFINE_TABLE(ARINVCP, ARICP, "ARInvCP", "")

void registerArTables() {
  ARCUST_Rec::def();
  ARINV_Rec::def();
  ARDETAIL_Rec::def();
  ARINVB_Rec::def();
  ARDETB_Rec::def();
  ARBATCH_Rec::def();
  ARINVC_Rec::def();
  ARBATCHR_Rec::def();
  ARRCPTB_Rec::def();
  ARRCPT_Rec::def();
  ARINVREB_Rec::def();
  ARINVREC_Rec::def();
  ARRETREC_Rec::def();
  ARRETRECB_Rec::def();
  ARSHIPTO_Rec::def();
  ARTCODE_Rec::def();
  ARTITEM_Rec::def();
  ARZIPTAX_Rec::def();
  ARLIMITS_Rec::def();
  MEMLIMIT_Rec::def();
  LIMLIST_Rec::def();
  ARINVPRT_Rec::def();
  ARDETPRT_Rec::def();
  ARSPCUST_Rec::def();
  ARSPINV_Rec::def();
  ARINVCP_Rec::def();
}

}  // namespace crv
