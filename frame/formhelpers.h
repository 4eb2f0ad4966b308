#pragma once
// Conventions many forms share, written once.
//
// E-mail buttons: the recipient handed to the e-mail window ("Email to " + recipient) is
// made by emailRecipient from a contact name and an address, so a name can never add a
// recipient or a mail header; sendEmailTo is the whole button.
//
// Look-up fields: a field holding the key of another table (a tax code, an account) must
// name a row of that table when the user leaves it; otherwise that table's list opens for
// a choice. Its "..." button opens the list at once.
//
//   const LookupField TaxCode{"?ARC:TaxCode", 1,
//       [] { ART.TaxCode = ARC.TaxCode; },                                 // key: field → table
//       [] { return Access::get(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign; },
//       [] { ARC.TaxCode = ART.TaxCode; }};                                // choice → field
//   if (acceptLookupField(ThisWindow, TaxCode) != Level::Benign) return Level::Notify;  // Accepted
//   if (pressLookupButton(ThisWindow, TaxCode)) …                          // the button
//
// Capitalisation: a text field's case (as typed, Capitalised Words, ALL CAPS) is the
// user's choice, kept per field label through GETCASE; Ctrl + click on the field offers
// "small text", "Capitalized Text", "ALL CAPS" with a bullet before the current choice.
//
//   CaseChoices Case{{{"?ARC:CustomerName", "ARC:CustomerName"}, …}};   // the form's fields
//   Case.Apply(w);                                // as the window opens: each stored choice
//   if (Case.TakeClick(w, feq)) → handled         // on the alerted Ctrl + click
//
// Calendar buttons: a date field with a "..." button beside it. The button, and F2 in the
// field, moves the window's values into their variables, shows "Select a Date" on the
// field's date and puts the date chosen into the field.
//
//   DateButtons Dates{{{"?CMM:FirstContact", "?CalendarFirst", &CMM.FirstContact}, …}};
//   Dates.Attach(ThisWindow, w);                  // in the window's constructor
//   Dates.Apply(w);                               // as the window opens: F2 in the fields
//
// User-defined captions: the fifteen captions of a kind's user-defined fields are the
// USERDEF row of the kind ("ARCust", "CMMaster"), shared by every record of the kind. A form
// writes back only the captions its user edited, so another user's edits of the others stay.
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/abc/calendar.h"
#include "platform/abc/window.h"
#include "platform/db/rows.h"
#include "platform/runtime/str.h"
#include "platform/runtime/datetime.h"

namespace crv::ui {
class Window;
}

namespace crv::ar {

class ProcedureWindow;

// A single address "local@domain" with nothing a mail header could trip over.
bool isPlainEmailAddress(std::string_view address);

// "Contact <address>", or the address alone when the contact is blank. The characters of
// the contact a header would read as syntax (< > " , ;) are dropped. Empty — nothing may be
// sent — when the address is not one plain address, or either holds a line break or other
// control character.
std::string emailRecipient(std::string_view contact, std::string_view email);

// An e-mail button: "Please enter a valid email address." when there is no recipient,
// otherwise the e-mail window opens for it (ReportFilter "Email to " + recipient).
void sendEmailTo(std::string_view contact, std::string_view email);

// A document's or a customer's A/R account must be one the ledger keeps as receivable
// (`accountType` is the account's AccountType as read). True when it is; otherwise the
// clerk is told which account (`account`, as typed) is refused, and false.
bool isReceivableAccount(std::string_view account, std::string_view accountType);

// A new document begins with no customer and no job. The list it was opened from read its
// highlighted row's customer and job into the thread's buffers, and a form shows the
// customer's address and phone, prints its envelope and reads the job's figures from them:
// emptied here, nothing of another customer or job shows before the clerk names one.
void primeNoCustomerOrJob();

struct LookupField {
  std::string control;            // the field ("?ARC:TaxCode")
  int procedure = 0;              // the list's number in the window's Run(n, SelectRecord)
  std::function<void()> key;      // the field's value into the table's key
  std::function<bool()> find;     // the row of that key is there (read into its buffer)
  std::function<void()> take;     // the chosen row into the field
  std::function<void()> beforeList = {};  // set what the list is told (ReportFilter …)
};
// The field was accepted. Level::Benign when it may stay: the accept-all pass of OK (no
// look-ups there; nothing else is done), or blank and not required, found, or a row chosen
// from the list (the window is reset). Level::Notify when the list was left without a choice: the focus is
// back on the field.
abc::Level acceptLookupField(abc::WindowManager& window, const LookupField& field);
// The field's button: the window's values into their variables, the list opened on the
// field's value, a choice taken, the window reset. True when a row was chosen.
bool pressLookupButton(abc::WindowManager& window, const LookupField& field);

// The three choices, as GETCASE keeps them.
enum class CaseChoice { AsTyped, Capitalised, AllCaps };
std::string_view caseCode(CaseChoice c);  // "DEF", "CAP", "UPR"

class CaseChoices {
 public:
  struct Field {
    std::string control;  // "?ARC:CustomerName"
    std::string label;    // the key GETCASE keeps its choice under: "ARC:CustomerName"
  };
  // `blank`: what a field without a stored choice gets (the form's default).
  explicit CaseChoices(std::initializer_list<Field> fields, CaseChoice blank = CaseChoice::AsTyped);
  explicit CaseChoices(const std::vector<Field>& fields, CaseChoice blank = CaseChoice::AsTyped);

  // Reads each field's stored choice, applies it and alerts Ctrl + click on the field.
  void Apply(ui::Window& w);
  // On the alerted Ctrl + click of one of the fields: the popup, the field's new case, and
  // the choice stored when it differs from the one stored (nothing stored counts as the
  // form's default). False for any other control.
  bool TakeClick(ui::Window& w, int feq);
  CaseChoice Current(std::string_view control) const;

 private:
  struct State {
    Field field;
    std::string stored;  // as GETCASE answered (blank: none)
    CaseChoice current = CaseChoice::AsTyped;
  };
  static void set(ui::Window& w, const State& s);
  std::vector<State> fields_;
  CaseChoice blank_;
};

class DateButtons {
 public:
  struct Field {
    std::string control;  // the date field ("?CMM:FirstContact")
    std::string button;   // its "..." button
    Date* date;           // what the field shows
  };
  explicit DateButtons(std::initializer_list<Field> fields) : fields_(fields) {}
  // The buttons' and the fields' handlers on the window.
  void Attach(ProcedureWindow& window, ui::Window& w);
  // Alerts F2 in each field (its controls exist by now).
  void Apply(ui::Window& w) const;

 private:
  std::vector<Field> fields_;
  abc::CalendarClass Calendar;
};

using UserCaptions = std::array<Str<40>, 15>;
// The kind's captions; blank ones (and no row, db::Read false) when it has none yet.
db::Read readUserCaptions(std::string_view kind, UserCaptions& out);
// The captions changed between `atOpen` and `now` into the kind's row (added when missing),
// in the caller's transaction when there is one.
db::Read writeUserCaptions(std::string_view kind, const UserCaptions& now, const UserCaptions& atOpen);

}  // namespace crv::ar
