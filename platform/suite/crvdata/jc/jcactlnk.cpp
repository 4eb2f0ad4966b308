/*
 * Defines the JCActLnk table, with JCACTLNK as both of the macro's names.
 */
#include "platform/suite/crvdata/jc/jcactlnk.h"

namespace crv {

CRV_DEFINE_TABLE(JCACTLNK, JCACTLNK, "JCActLnk", "")

}  // namespace crv
