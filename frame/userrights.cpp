#include "frame/userrights.h"

#include <string>

#include "platform/components/designer/runtimereport.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

bool userHolds(Byte USERFILE_Rec::*right) {
  USERFILE_Rec u;
  if (!db::find(u, &USERFILE_Rec::KEYUSERID, [](USERFILE_Rec& k) { k.UserID = USERID; })) return false;
  return u.*right != 0;
}

bool userMay(Byte USERFILE_Rec::*right, std::string_view what, std::string_view needs) {
  if (userHolds(right)) return true;
  using namespace crv::ui;
  BEEP(SOUND::SystemExclamation);
  std::string text = "This user is not allowed to " + std::string(what) + ".";
  if (!needs.empty()) {
    text += "||It takes the right \"" + std::string(needs) + "\", which an administrator grants|with: corvane user set ";
    text += USERID.clip();
    text += " --grant ";
    text += needs;
  }
  MESSAGE(text, "Access Denied", ICON::Exclamation);
  return false;
}

namespace {

// The designer saves into the forms folder, which every user's prints read, only for a user
// holding the right to design forms.
[[maybe_unused]] const bool kFormSaveChecked = [] {
  designer::setFormSaveCheck(
      [] { return userMay(&USERFILE_Rec::DesignForms, "save forms into |the company's forms folder", "design-forms"); });
  return true;
}();

}  // namespace

}  // namespace crv::ar
