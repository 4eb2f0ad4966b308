/*
 * Defines the CSHEADER table, which keeps sale headers once posted.
 */
#include "platform/suite/crvdata/cs/csheader.h"

namespace crv {

CRV_DEFINE_TABLE(CSHEADER, CSH, "CSHeader", "")

}  // namespace crv
