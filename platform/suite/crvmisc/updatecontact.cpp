/*
 * Lets the user edit the contact held in the CON buffer through a form whose controls are bound
 * straight to CON's fields. RecordForm is given the CONTACT table and its file manager, and Run()
 * drives the window. TakeAccepted adds what is special to contacts: it tidies the phone number,
 * refuses an email entry that lacks an @, and points out statements that have nowhere to go. What
 * it does not refuse goes on to WindowManager::TakeAccepted.
 */
#include <string>

#include "platform/abc/data.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/suite/crvmisc/formkit.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv {

void UPDATECONTACT() {
  ui::Window w("UPDATECONTACT", "Update the Contact File");
  w.at(0, 0, 260, 150).center();
  w.prompt("?CON:FirstName:Prompt", "&First Name:").at(8, 10);
  w.entry("?CON:FirstName", CON.FirstName, "@s20").cap().at(64, 8, 84, 10);
  w.prompt("?CON:Middle:Prompt", "M.I.:").at(156, 10);
  w.entry("?CON:Middle", CON.Middle, "@s1").upr().at(176, 8, 14, 10);
  w.prompt("?CON:LastName:Prompt", "&Last Name:").at(8, 24);
  w.entry("?CON:LastName", CON.LastName, "@s20").cap().at(64, 22, 84, 10).req();
  w.prompt("?CON:Title:Prompt", "&Title:").at(8, 38);
  w.entry("?CON:Title", CON.Title, "@s30").at(64, 36, 120, 10);
  w.prompt("?CON:Phone:Prompt", "&Phone:").at(8, 52);
  w.entry("?CON:Phone", CON.Phone, "@s20").at(64, 50, 84, 10);
  w.prompt("?CON:Extension:Prompt", "Ext.:").at(156, 52);
  w.entry("?CON:Extension", CON.Extension, "@s6").at(176, 50, 30, 10);
  w.prompt("?CON:Email:Prompt", "&Email:").at(8, 66);
  w.entry("?CON:Email", CON.Email, "@s60").at(64, 64, 188, 10);
  w.check("?CON:EmailStatements", "E&mail Statements to this Contact", CON.EmailStatements).at(64, 80);
  w.button("?OK", "&OK").at(148, 128, 50, 14).def().req();
  w.button("?Cancel", "&Cancel").at(202, 128, 50, 14);

  struct ThisWindowClass : miscforms::RecordForm {
    explicit ThisWindowClass(ui::Window& win) : RecordForm(win, CONTACT, Access::get(CONTACT), "UPDATECONTACT") {}

    abc::Level TakeAccepted() override {
      const int f = ui::ACCEPTED();
      // The number is reformatted only when the field is accepted on its own. While AcceptingAll()
      // is true the value is left as it stands. DISPLAY is needed because the change is made in
      // the buffer, behind the control.
      if (f == win_.feq("?CON:Phone") && !AcceptingAll()) {
        CON.Phone = EDITPHONENUM(CON.Phone.clip());
        ui::DISPLAY("?CON:Phone");
      } else if (f == win_.feq("?CON:Email")) {
        // A blank address is allowed, and the only test is for an @, so "front desk" is refused.
        // There is no AcceptingAll() guard here, so the refusal also applies when all the controls
        // are accepted together. Returning Notify skips the base handling.
        const std::string email = CON.Email.clip();
        if (!email.empty() && email.find('@') == std::string::npos) {
          ui::MESSAGE("Please enter a valid email address.", "Invalid Email Address", ui::ICON::Exclamation);
          ui::SELECT("?CON:Email");
          return abc::Level::Notify;
        }
      } else if (f == win_.feq("?CON:EmailStatements") && CON.EmailStatements && CON.Email.blank() && !AcceptingAll()) {
        // This is advice and not a refusal: the tick stays and control falls through to the base
        // class. The AcceptingAll() test in the condition keeps the message from coming up again
        // when the whole form is accepted.
        ui::MESSAGE("Statements can only be e-mailed to a contact with an email address.", "Email Statements",
                    ui::ICON::Information);
      }
      return WindowManager::TakeAccepted();
    }
  } ThisWindow(w);

  ThisWindow.Run();
}

}  // namespace crv
