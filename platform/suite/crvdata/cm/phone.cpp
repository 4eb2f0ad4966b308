/*
 * Defines the PHONE table, whose rows hang off a CustomerID.
 */
#include "platform/suite/crvdata/cm/phone.h"

namespace crv {

CRV_DEFINE_TABLE(PHONE, PHO, "Phone", "")

}  // namespace crv
