/*
 * Defines the INSerial table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/in/inserial.h"

namespace crv {

CRV_DEFINE_TABLE(INSERIAL, INS, "INSerial", "")

}  // namespace crv
