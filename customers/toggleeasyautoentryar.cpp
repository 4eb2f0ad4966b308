/*
 * Turns remembered entries on for any nonzero GLO.EASYAUTOENTRY and keeps their store,
 * EasyAutoEntry.tps, in the DATAPATH folder.
 */
#include "customers/toggleeasyautoentryar.h"

#include "frame/module.h"
#include "platform/abc/exports.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar {

void ToggleEasyAutoEntryAR() {
  ModuleAutoEntry.SetStatus(GLO.EASYAUTOENTRY != 0 ? 1 : 0, 0);
  ModuleAutoEntry.InitGlobals(mapPath(DATAPATH.clip() + "\\EasyAutoEntry.tps"), "");
}

}  // namespace crv::ar
