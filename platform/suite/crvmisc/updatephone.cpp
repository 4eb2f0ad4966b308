/*
 * Lets the user edit the phone entry in the PHO buffer, with RecordForm handling the load and
 * save. The one addition is in TakeAccepted, which puts an accepted number into its edited form
 * before the base class sees the event.
 */
#include "platform/abc/data.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/suite/crvmisc/formkit.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/ui/window.h"

namespace crv {

void UPDATEPHONE() {
  ui::Window w("UPDATEPHONE", "Update the Phone File");
  w.at(0, 0, 210, 84).center();
  w.prompt("?PHO:Type:Prompt", "&Type:").at(8, 10);
  w.combo("?PHO:Type", PHO.Type, "Office|Home|Mobile|Fax|Pager|Other").at(56, 8, 80, 12);
  w.prompt("?PHO:Number:Prompt", "&Number:").at(8, 26);
  w.entry("?PHO:Number", PHO.Number, "@s20").at(56, 24, 84, 10).req();
  w.prompt("?PHO:Extension:Prompt", "&Ext.:").at(8, 40);
  w.entry("?PHO:Extension", PHO.Extension, "@s6").at(56, 38, 30, 10);
  w.button("?OK", "&OK").at(98, 62, 50, 14).def().req();
  w.button("?Cancel", "&Cancel").at(152, 62, 50, 14);

  struct ThisWindowClass : miscforms::RecordForm {
    explicit ThisWindowClass(ui::Window& win) : RecordForm(win, PHONE, Access::get(PHONE), "UPDATEPHONE") {}

    abc::Level TakeAccepted() override {
      // The number is rewritten only when its own field is accepted, not while the whole form is
      // being accepted. The entry is redrawn because the buffer was changed behind it.
      if (ui::ACCEPTED() == win_.feq("?PHO:Number") && !AcceptingAll()) {
        PHO.Number = EDITPHONENUM(PHO.Number.clip());
        ui::DISPLAY("?PHO:Number");
      }
      return WindowManager::TakeAccepted();
    }
  } ThisWindow(w);

  ThisWindow.Run();
}

}  // namespace crv
