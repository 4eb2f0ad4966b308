/*
 * Defines AUTOENTRY and registers it through the def() of its record.
 */
#include "platform/suite/crvdata/misc2_tables.h"

namespace crv {

CRV_DEFINE_TABLE(AUTOENTRY, AUE, "AutoEntry", "")

void registerMisc2Tables() { AUTOENTRY_Rec::def(); }

}  // namespace crv
