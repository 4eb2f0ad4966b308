/*
 * Defines the JCMANAGER table, declared in its header, as JCManager.
 */
#include "platform/suite/crvdata/jc/jcmanager.h"

namespace crv {

CRV_DEFINE_TABLE(JCMANAGER, JCM, "JCManager", "")

}  // namespace crv
