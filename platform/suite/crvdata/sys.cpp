/*
 * Registers the suite's own tables by calling each record's def(), so that lookups by name and
 * walks over the table list can find them.
 */
#include "platform/suite/crvdata/sys.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

void registerSysTables() {
  SYSTEMS_Rec::def();
  SYSTEMS2_Rec::def();
  CONTROL_Rec::def();
  USERFILE_Rec::def();
  USERLOG_Rec::def();
  PASSFAIL_Rec::def();
  NETUSER_Rec::def();
  USERDEF_Rec::def();
  NOTES_Rec::def();
  IMAGES_Rec::def();
  EMAILLOG_Rec::def();
  DROPLIST_Rec::def();
  EXPIRE_Rec::def();
  POSTLOG_Rec::def();
  EXPORT_Rec::def();
  IMPORT_Rec::def();
}

}  // namespace crv
