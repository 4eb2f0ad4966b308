#include "platform/suite/crvdata/in.h"

namespace crv {

CRV_DEFINE_TABLE(INMASTER, INM, "INMaster", "")
CRV_DEFINE_ALIAS(INMASTER, INM1, "INMASTERALIAS")
CRV_DEFINE_TABLE(INITEM, INI, "INItem", "")
CRV_DEFINE_TABLE(INPURCH, INPU, "INPurch", "")
CRV_DEFINE_TABLE(INPRICE, INP, "INPrice", "")
CRV_DEFINE_TABLE(INSERIAL, INS, "INSerial", "")
CRV_DEFINE_TABLE(INLOC, INL, "INLoc", "")
CRV_DEFINE_TABLE(INBIN, INBN, "INBin", "")
CRV_DEFINE_TABLE(INASMBLY, INA, "INAsmbly", "")
CRV_DEFINE_TABLE(INVENDOR, INV, "INVendor", "")

void registerInTables() {
  INMASTER_Rec::def();
  INITEM_Rec::def();
  INPURCH_Rec::def();
  INPRICE_Rec::def();
  INSERIAL_Rec::def();
  INLOC_Rec::def();
  INBIN_Rec::def();
  INASMBLY_Rec::def();
  INVENDOR_Rec::def();
}

}  // namespace crv
