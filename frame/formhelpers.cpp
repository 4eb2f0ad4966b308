/*
 * Supplies the behaviour that many forms share around their fields: e-mail recipients, key
 * look-ups, letter case, calendar buttons and user-defined captions. The look-up functions work
 * through the callbacks of a LookupField, which carry values between the window's variables and a
 * table's buffer, so the order of those calls matters. CaseChoices and DateButtons hold a list of
 * fields, and their Apply readies the controls of an open window. The caption functions compare
 * two snapshots so that a save touches only what the user edited.
 */
#include "frame/formhelpers.h"

#include "frame/procedurewindow.h"
#include "platform/abc/exports.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;

namespace {
// The cast matters where char is signed: a byte above 0x7F, as in an accented letter, would
// otherwise be negative and count as a control character.
bool hasControl(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}
}  // namespace

bool isPlainEmailAddress(std::string_view address) {
  const std::size_t at = address.find('@');
  // Refusing an empty side here is also what lets dotsOk call front() and back() on both parts.
  if (at == std::string_view::npos || at == 0 || at + 1 >= address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  for (const char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
    if (std::string_view("<>()[]\\,;:\"").find(ch) != std::string_view::npos) return false;
  }
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  const auto dotsOk = [](std::string_view part) {
    return part.front() != '.' && part.back() != '.' && part.find("..") == std::string_view::npos;
  };
  return dotsOk(local) && dotsOk(domain);
}

bool isReceivableAccount(std::string_view account, std::string_view accountType) {
  if (accountKindOf(accountType) == AccountKind::Receivable) return true;
  MESSAGE("The A/R Account specified (" + std::string(account) + ") is not designated|" +
              "as a Receivable account in Account Setup.",
          "Invalid A/R Account", ICON::Information);
  return false;
}

void primeNoCustomerOrJob() {
  CLEAR(ARC);
  CLEAR(JCH);
}

std::string emailRecipient(std::string_view contact, std::string_view email) {
  // Trailing blanks go first, since isPlainEmailAddress refuses any space.
  const std::string address = CLIP(email);
  if (!isPlainEmailAddress(address) || hasControl(contact)) return {};
  std::string name;
  for (const char ch : contact) {
    if (std::string_view("<>\",;").find(ch) == std::string_view::npos) name += ch;
  }
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return address;
  name = CLIP(name.substr(first));
  return name + " <" + address + ">";
}

void sendEmailTo(std::string_view contact, std::string_view email) {
  const std::string recipient = emailRecipient(contact, email);
  if (recipient.empty()) {
    MESSAGE("Please enter a valid email address.", "Unable to Send Email", ICON::Information);
    return;
  }
  ReportFilter = "Email to " + recipient;
  abc::openProcedure("SendMessage");
}

abc::Level acceptLookupField(abc::WindowManager& window, const LookupField& field) {
  if (window.AcceptingAll()) return abc::Level::Benign;
  ui::Window& w = *window.Win;
  // A blank field that is required is not let off: it goes through the look-up like an unknown
  // key.
  const bool blank = CLIP(CONTENTS(field.control)).empty() && !w[field.control].isReq();
  if (!blank) field.key();
  if (!blank && !field.find()) {
    clearError();
    if (field.beforeList) field.beforeList();
    if (window.Run(field.procedure, SelectRecord) != RequestCompleted) {
      w.select(field.control);
      return abc::Level::Notify;
    }
    // Reached only after a choice from the list; a key that was found leaves the field as typed.
    field.take();
  }
  window.Reset(false);
  return abc::Level::Benign;
}

bool pressLookupButton(abc::WindowManager& window, const LookupField& field) {
  // Must come before key(), which reads the variables that the window's values are moved into.
  window.Update();
  field.key();
  if (field.beforeList) field.beforeList();
  const bool chosen = window.Run(field.procedure, SelectRecord) == RequestCompleted;
  if (chosen) field.take();
  window.Reset(false);
  return chosen;
}

std::string_view caseCode(CaseChoice c) {
  switch (c) {
    case CaseChoice::Capitalised: return "CAP";
    case CaseChoice::AllCaps: return "UPR";
    case CaseChoice::AsTyped: break;
  }
  return "DEF";
}

CaseChoices::CaseChoices(std::initializer_list<Field> fields, CaseChoice blank) : blank_(blank) {
  for (const Field& f : fields) fields_.push_back({f, {}, blank});
}

CaseChoices::CaseChoices(const std::vector<Field>& fields, CaseChoice blank) : blank_(blank) {
  for (const Field& f : fields) fields_.push_back({f, {}, blank});
}

// Both attributes are written each time, so going from capitalised to all caps also switches the
// first one off.
void CaseChoices::set(ui::Window& w, const State& s) {
  Control& c = w[s.field.control];
  c.cap(s.current == CaseChoice::Capitalised);
  c.upr(s.current == CaseChoice::AllCaps);
}

void CaseChoices::Apply(ui::Window& w) {
  for (State& s : fields_) {
    s.stored = UPPER(GETCASE("000" + s.field.label).clip());
    // Any answer other than the three codes, a blank one included, falls back to the form's
    // default.
    s.current = s.stored == "CAP" ? CaseChoice::Capitalised : s.stored == "UPR" ? CaseChoice::AllCaps
                : s.stored == "DEF" ? CaseChoice::AsTyped : blank_;
    set(w, s);
    w[s.field.control].alert(KEY::Ctrl + KEY::MouseLeft);
  }
}

bool CaseChoices::TakeClick(ui::Window& w, int feq) {
  for (State& s : fields_) {
    if (w.feq(s.field.control) != feq) continue;
    const auto mark = [&](CaseChoice c) { return s.current == c ? std::string("\u2022 ") : std::string("   "); };
    const int pick = POPUP(mark(CaseChoice::AsTyped) + "small text|" + mark(CaseChoice::Capitalised) +
                           "Capitalized Text|" + mark(CaseChoice::AllCaps) + "ALL CAPS");
    // Closing the popup without a choice changes nothing, but the click still counts as handled.
    if (pick < 1 || pick > 3) return true;
    s.current = pick == 1 ? CaseChoice::AsTyped : pick == 2 ? CaseChoice::Capitalised : CaseChoice::AllCaps;
    set(w, s);
    // A field with nothing stored has the form's default: choosing that stores nothing.
    const std::string code(caseCode(s.current));
    // With a default of AllCaps and nothing stored, picking ALL CAPS compares "UPR" with "UPR" and
    // stores nothing; picking small text stores "DEF".
    const std::string inForce = s.stored.empty() ? std::string(caseCode(blank_)) : s.stored;
    if (code != inForce) {
      GETCASE(code + s.field.label);
      s.stored = code;
    }
    return true;
  }
  return false;
}

CaseChoice CaseChoices::Current(std::string_view control) const {
  for (const State& s : fields_) {
    if (UPPER(s.field.control) == UPPER(control)) return s.current;
  }
  return blank_;
}

// The handlers keep this object, both windows and the date pointers, so all of them must outlive
// the handlers.
void DateButtons::Attach(ProcedureWindow& window, ui::Window& w) {
  for (const Field& f : fields_) {
    Date* date = f.date;
    window.onAccepted(f.button, [this, &window, date] {
      window.Update();
      if (Calendar.Ask("Select a Date", *date) == RequestCompleted) *date = Calendar.SelectedDate;
      window.Reset(true);
    });
    const std::string button = f.button;
    window.on(EVENT::AlertKey, f.control, [&w, button] {
      // F2 is passed on as a press of the button, so both ways run the one handler above.
      if (w.event().key == KEY::F2) w.post(EVENT::Accepted, w.feq(button));
    });
  }
}

void DateButtons::Apply(ui::Window& w) const {
  for (const Field& f : fields_) w[f.control].alert(KEY::F2);
}

namespace {
// Returns a reference into the row, so assigning to it edits the row; i must be below 15.
Str<40>& caption(USERDEF_Rec& row, std::size_t i) {
  Str<40>* u[15] = {&row.U1, &row.U2,  &row.U3,  &row.U4,  &row.U5,  &row.U6,  &row.U7, &row.U8,
                    &row.U9, &row.U10, &row.U11, &row.U12, &row.U13, &row.U14, &row.U15};
  return *u[i];
}
}  // namespace

db::Read readUserCaptions(std::string_view kind, UserCaptions& out) {
  USERDEF_Rec row;
  const std::string file(kind);
  const db::Read r = db::find(row, &USERDEF_Rec::KEYFILE, [&](USERDEF_Rec& k) { k.File = file; });
  // Every caption is overwritten, so a missing row or a failed read leaves no old text in out.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = r ? caption(row, i).str() : std::string();
  return r;
}

db::Read writeUserCaptions(std::string_view kind, const UserCaptions& now, const UserCaptions& atOpen) {
  // Nothing edited counts as success without touching the database.
  if (now == atOpen) return {db::Read::Outcome::Found, 0, {}};
  const std::string file(kind);
  auto edited = [&](USERDEF_Rec& row) {
    for (std::size_t i = 0; i < now.size(); ++i) {
      // If this user changes caption 1 while another has since saved caption 2, the row keeps both
      // edits, because caption 2 equals its opening value here and is skipped.
      if (now[i] != atOpen[i].view()) caption(row, i) = now[i];
    }
    return true;
  };
  db::Read r = db::update(&USERDEF_Rec::KEYFILE, [&](USERDEF_Rec& k) { k.File = file; }, edited);
  // Only a row that is absent is added; a failed update is returned as it is.
  if (!r && !r.failed()) {
    USERDEF_Rec row;
    db::CLEAR(row);
    row.File = file;
    edited(row);
    r = db::add(row);
  }
  return r;
}

}  // namespace crv::ar
