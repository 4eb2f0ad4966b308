#include "platform/suite/crvdata/gl.h"

namespace crv {

CRV_DEFINE_TABLE(GLMASTER, GLM, "GLMaster", "")
CRV_DEFINE_TABLE(GLTRANS, GLT, "GLTrans", "")
CRV_DEFINE_TABLE(GLTRANSGROUP, GLTG, "GLTransGroup", "")
CRV_DEFINE_TABLE(GLTRANSB, GLTB, "GLTransB", "")
CRV_DEFINE_TABLE(GLTGRPP, GLTP, "GLTGrpP", "")
CRV_DEFINE_TABLE(GLFISCAL, GLF, "GLFiscal", "")
CRV_DEFINE_TABLE(GLBATCH, GLB, "GLBatch", "")
CRV_DEFINE_TABLE(GLBANK, GLBK, "GLBank", "")
CRV_DEFINE_TABLE(GLAMORT, GLAM, "GLAmort", "")
CRV_DEFINE_TABLE(GLBAL, GLBL, "GLBal", "")
CRV_DEFINE_TABLE(GLCGMEM, GLCM, "GLCGMem", "")
CRV_DEFINE_TABLE(GLCGROUP, GLCG, "GLCGroup", "")
CRV_DEFINE_TABLE(GLDEPMEM, GLDM, "GLDepMem", "")
CRV_DEFINE_TABLE(GLDEPR, GLDP, "GLDepr", "")
CRV_DEFINE_TABLE(GLGROUP, GLG, "GLGroup", "")
CRV_DEFINE_TABLE(GLGRPMEM, GLGM, "GLGrpMem", "")
CRV_DEFINE_TABLE(GLLOAN, GLL, "GLLoan", "")
CRV_DEFINE_TABLE(GLREC, GLR, "GLRec", "")
CRV_DEFINE_TABLE(GLRECTRN, GLRT, "GLRecTrn", "")
CRV_DEFINE_TABLE(GLSTMT, GLST, "GLStmt", "")
CRV_DEFINE_TABLE(GLSUBACT, GLSA, "GLSubAct", "")

void registerGlTables() {
  GLMASTER_Rec::def();
  GLTRANS_Rec::def();
  GLTRANSGROUP_Rec::def();
  GLTRANSB_Rec::def();
  GLTGRPP_Rec::def();
  GLFISCAL_Rec::def();
  GLBATCH_Rec::def();
  GLBANK_Rec::def();
  GLAMORT_Rec::def();
  GLBAL_Rec::def();
  GLCGMEM_Rec::def();
  GLCGROUP_Rec::def();
  GLDEPMEM_Rec::def();
  GLDEPR_Rec::def();
  GLGROUP_Rec::def();
  GLGRPMEM_Rec::def();
  GLLOAN_Rec::def();
  GLREC_Rec::def();
  GLRECTRN_Rec::def();
  GLSTMT_Rec::def();
  GLSUBACT_Rec::def();
}

}  // namespace crv
