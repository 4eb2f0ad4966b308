/*
 * Registers the general ledger family by calling def() on each record type gl.h gathers. The two
 * lists have to be kept in step: including a table's header doesn't register it.
 */
#include "platform/suite/crvdata/gl.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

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
