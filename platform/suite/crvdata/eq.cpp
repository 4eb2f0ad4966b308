#include "platform/suite/crvdata/eq.h"

namespace crv {

CRV_DEFINE_TABLE(EQHEADER, EQH, "EQHeader", "")
CRV_DEFINE_TABLE(EQCOST, EQC, "EQCost", "")
CRV_DEFINE_TABLE(EQPRIOR, EQP, "EQPrior", "")
CRV_DEFINE_TABLE(EQPRIORM, EQPM, "EQPriorM", "")

void registerEqTables() {
  EQHEADER_Rec::def();
  EQCOST_Rec::def();
  EQPRIOR_Rec::def();
  EQPRIORM_Rec::def();
}

}  // namespace crv
