/*
 * Decides what the signed-in user may do from their USERFILE row, read afresh for each question,
 * so a granted or withdrawn right counts from the next call. userHolding turns the outcome of
 * readOwnUser into three states; userHolds folds them into a yes or no, while userMay also tells
 * the user why the answer is no. A static initialiser hands the same gate to the form designer.
 */
#include "frame/userrights.h"

#include <string>

#include "platform/components/designer/runtimereport.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

db::Read readOwnUser(USERFILE_Rec& out) {
  const auto read = [&] { return db::find(out, &USERFILE_Rec::KEYUSERID, [](USERFILE_Rec& k) { k.UserID = USERID; }); };
  db::Read r = read();
  if (r.failed()) r = read();
  // Whatever a buffer held before is nobody's right.
  if (!r) db::CLEAR(out);
  return r;
}

Holding userHolding(Byte USERFILE_Rec::*right) {
  USERFILE_Rec u;
  const db::Read r = readOwnUser(u);
  if (r.failed()) return Holding::Unread;
  // The right's byte is looked at only when a row was found; any non-zero value counts as held.
  return r && u.*right != 0 ? Holding::Held : Holding::NotHeld;
}

bool userHolds(Byte USERFILE_Rec::*right) { return userHolding(right) == Holding::Held; }

void tellRightsUnread() {
  using namespace crv::ui;
  BEEP(SOUND::SystemExclamation);
  MESSAGE("The company's database could not be reached, so this user's rights|could not be read and nothing was done.  "
          "Please try again in a moment.",
          "Database Not Reached", ICON::Exclamation);
}

bool userMay(Byte USERFILE_Rec::*right, std::string_view what, std::string_view needs) {
  const Holding held = userHolding(right);
  if (held == Holding::Held) return true;
  if (held == Holding::Unread) {
    tellRightsUnread();
    return false;
  }
  using namespace crv::ui;
  BEEP(SOUND::SystemExclamation);
  std::string text = "This user is not allowed to " + std::string(what) + ".";
  if (!needs.empty()) {
    // For user ABC and "design-forms" this ends "corvane user set ABC --grant design-forms".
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
  // The lambda defers the read until the check is called, well after static initialisation.
  designer::setFormSaveCheck(
      [] { return userMay(&USERFILE_Rec::DesignForms, "save forms into |the company's forms folder", "design-forms"); });
  return true;
}();

}  // namespace

}  // namespace crv::ar
