/*
 * Registers the equipment family by calling def() on each record type eq.h gathers.
 */
#include "platform/suite/crvdata/eq.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

void registerEqTables() {
  EQHEADER_Rec::def();
  EQCOST_Rec::def();
  EQPRIOR_Rec::def();
  EQPRIORM_Rec::def();
}

}  // namespace crv
