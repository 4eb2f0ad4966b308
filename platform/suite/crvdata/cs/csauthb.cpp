/*
 * Defines the CSAUTHB table, whose columns and keys csauthb.h lists.
 */
#include "platform/suite/crvdata/cs/csauthb.h"

namespace crv {

CRV_DEFINE_TABLE(CSAUTHB, CSAB, "CSAuthB", "")

}  // namespace crv
