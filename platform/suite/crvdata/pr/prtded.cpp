/*
 * Defines the PRTDed table under PRTD; PRTimDet uses PRTD2 instead.
 */
#include "platform/suite/crvdata/pr/prtded.h"

namespace crv {

CRV_DEFINE_TABLE(PRTDED, PRTD, "PRTDed", "")

}  // namespace crv
