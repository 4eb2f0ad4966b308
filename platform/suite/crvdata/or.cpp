#include "platform/suite/crvdata/or.h"

namespace crv {

CRV_DEFINE_TABLE(ORHEADER, ORH, "ORHeader", "")
CRV_DEFINE_TABLE(ORDETAIL, ORD, "ORDetail", "")
CRV_DEFINE_TABLE(ORASHD, ORA, "ORAsHd", "")
CRV_DEFINE_TABLE(ORQHEAD, ORQH, "ORQHead", "")
CRV_DEFINE_TABLE(ORQDET, ORQD, "ORQDet", "")
CRV_DEFINE_TABLE(ORQASHD, ORQA, "ORQAsHd", "")
CRV_DEFINE_TABLE(ORSHIP, ORS, "ORShip", "")
CRV_DEFINE_TABLE(ORPHEAD, ORPH, "ORPHead", "")
CRV_DEFINE_TABLE(ORPDET, ORPD, "ORPDet", "")
CRV_DEFINE_TABLE(ORQPHEAD, ORQPH, "ORQPHead", "")
CRV_DEFINE_TABLE(ORQPDET, ORQPD, "ORQPDet", "")

void registerOrTables() {
  ORHEADER_Rec::def();
  ORDETAIL_Rec::def();
  ORASHD_Rec::def();
  ORQHEAD_Rec::def();
  ORQDET_Rec::def();
  ORQASHD_Rec::def();
  ORSHIP_Rec::def();
  ORPHEAD_Rec::def();
  ORPDET_Rec::def();
  ORQPHEAD_Rec::def();
  ORQPDET_Rec::def();
}

}  // namespace crv
