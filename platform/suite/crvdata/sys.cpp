#include "platform/suite/crvdata/sys.h"

namespace crv {

CRV_DEFINE_TABLE(SYSTEMS, SYS, "Systems", "")
CRV_DEFINE_TABLE(SYSTEMS2, SYS2, "Systems2", "")
CRV_DEFINE_TABLE(CONTROL, CTL, "Control", "")
CRV_DEFINE_TABLE(USERFILE, USR, "UserFile", "")
CRV_DEFINE_TABLE(USERLOG, ULOG, "UserLog", "")
CRV_DEFINE_TABLE(NETUSER, NET, "NetUser", "")
CRV_DEFINE_TABLE(USERDEF, USD, "UserDef", "")
CRV_DEFINE_TABLE(NOTES, NOTE, "Notes", "")
CRV_DEFINE_TABLE(IMAGES, IMG, "Images", "")
CRV_DEFINE_TABLE(EMAILLOG, EML, "EmailLog", "")
CRV_DEFINE_TABLE(DROPLIST, DPL, "DropList", "")
CRV_DEFINE_TABLE(EXPIRE, EXP, "Expire", "")
CRV_DEFINE_TABLE(POSTLOG, PLOG, "PostLog", "")
CRV_DEFINE_TABLE(EXPORT, XPT, "Export", "file=Export.txt")
CRV_DEFINE_TABLE(IMPORT, IMP, "Import", "file=Import.txt")

void registerSysTables() {
  SYSTEMS_Rec::def();
  SYSTEMS2_Rec::def();
  CONTROL_Rec::def();
  USERFILE_Rec::def();
  USERLOG_Rec::def();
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
