#include "platform/suite/crvdata/cm.h"

namespace crv {

CRV_DEFINE_TABLE(CMMASTER, CMM, "CMMaster", "")
CRV_DEFINE_TABLE(CMGROUP, CMG, "CMGroup", "")
CRV_DEFINE_TABLE(CMGRPMEM, CMGM, "CMGrpMem", "")
CRV_DEFINE_TABLE(CMACT, CMA, "CMAct", "")
CRV_DEFINE_TABLE(CMLETTER, CML, "CMLetter", "")
CRV_DEFINE_TABLE(CONTACT, CON, "Contact", "")
CRV_DEFINE_TABLE(PHONE, PHO, "Phone", "")

void registerCmTables() {
  CMMASTER_Rec::def();
  CMGROUP_Rec::def();
  CMGRPMEM_Rec::def();
  CMACT_Rec::def();
  CMLETTER_Rec::def();
  CONTACT_Rec::def();
  PHONE_Rec::def();
}

}  // namespace crv
