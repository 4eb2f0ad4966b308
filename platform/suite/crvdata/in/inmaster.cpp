/*
 * Defines the INMaster table and its second name, INMASTERALIAS.
 */
#include "platform/suite/crvdata/in/inmaster.h"

namespace crv {

CRV_DEFINE_TABLE(INMASTER, INM, "INMaster", "")
CRV_DEFINE_ALIAS(INMASTER, INM1, "INMASTERALIAS")

}  // namespace crv
