/*
 * Defines the EQPRIOR table under the name "EQPrior".
 */
#include "platform/suite/crvdata/eq/eqprior.h"

namespace crv {

CRV_DEFINE_TABLE(EQPRIOR, EQP, "EQPrior", "")

}  // namespace crv
