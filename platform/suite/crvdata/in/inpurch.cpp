/*
 * Defines the INPurch table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/in/inpurch.h"

namespace crv {

CRV_DEFINE_TABLE(INPURCH, INPU, "INPurch", "")

}  // namespace crv
