/*
 * Defines the PRTimDet table under PRTD2, because PRTD belongs to PRTDed.
 */
#include "platform/suite/crvdata/pr/prtimdet.h"

namespace crv {

CRV_DEFINE_TABLE(PRTIMDET, PRTD2, "PRTimDet", "")

}  // namespace crv
