// The merge fields of e-mail texts and letters, and the mail settings' working copy.
#include <functional>
#include <map>

#include "contacts/messages.h"

#include "contacts/contactdata.h"
#include "contacts/mergetext.h"
#include "frame/formhelpers.h"
#include "platform/components/mail/settings.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::cm {

// Supplies values for the merge fields in texts and loads the settings mail is sent with. Both
// merge functions hand the text merger a lookup that ends in mergeValue, which picks a field map
// by source and runs the getter found under the name. Getters read the global record buffers at
// that moment, so the addressee's row must be in its buffer before a merge starts. The user's name
// is not read on that path; the caller passes it in.
std::string mailSettingsFile() { return mail::emailSettingsFile(INIPATH.clip()); }

bool loadMailSettings() {
  mail::MailStatus status;
  // EmailSettings is replaced before the status is looked at, so a false result still leaves the
  // newly read settings in place, not the former ones.
  EmailSettings = mail::loadEmailSettings(mailSettingsFile(), mail::emailPasswordCipher(), &status);
  return status.ok();
}

// Goes through the shared USR buffer, so whatever row a caller had there is gone afterwards. With
// no row for USERID the name is empty. The outer CLIP drops the joining blank when there is no
// last name: "Ann" and "" give "Ann".
std::string currentUserName() {
  CLEAR(USR);
  USR.UserID = USERID;
  if (!GET(USERFILE, USR.KEYUSERID)) return {};
  return CLIP(USR.FirstName.clip() + " " + USR.LastName.clip());
}

namespace {

// Date 0 means no date and becomes an empty string, which the merger handles as a blank value: an
// e-mail keeps the field as written, a letter drops it.
std::string date(Date d) { return d == 0 ? std::string() : CLIP(FORMAT(d, parsePicture("@d1"))); }

using Getter = std::function<std::string()>;
using FieldMap = std::map<std::string, Getter, std::less<>>;

// The fifteen user-defined fields of a record buffer, as "USD:U1" to "USD:U15".
template <class Rec>
void addUserFields(FieldMap& m, Rec& buffer) {
  using Field = decltype(&Rec::UD1);
  // Every field must have the type of UD1, and a record lacking one of the fifteen does not
  // compile.
  static constexpr Field ud[] = {&Rec::UD1,  &Rec::UD2,  &Rec::UD3,  &Rec::UD4,  &Rec::UD5,
                                 &Rec::UD6,  &Rec::UD7,  &Rec::UD8,  &Rec::UD9,  &Rec::UD10,
                                 &Rec::UD11, &Rec::UD12, &Rec::UD13, &Rec::UD14, &Rec::UD15};
  for (int i = 0; i < 15; ++i) {
    Field f = ud[i];
    // The buffer is captured by reference, so the getter gives the row loaded when it runs, not
    // the one present when the map was built. The member pointer is copied because f ends with
    // each pass.
    m["USD:U" + std::to_string(i + 1)] = [&buffer, f] { return (buffer.*f).clip(); };
  }
}

// The maps are built once, on the first call, and live as long as the program, so the returned
// reference stays valid. Names and sources must match exactly, including case. An unknown source
// gets the empty map.
const FieldMap& fieldsOf(std::string_view source) {
  static const FieldMap contacts = [] {
    FieldMap m{
        {"Company Name", [] { return CMM.Name.clip(); }},
        {"Contact Name", [] { return CMM.Contact.clip(); }},
        {"Contact", [] { return CMM.Contact.clip(); }},
        {"Contact First Name", [] { return CMM.ContactFirstName.clip(); }},
        {"Contact Last Name", [] { return CMM.ContactLastName.clip(); }},
        {"Address 1", [] { return CMM.Address1.clip(); }},
        {"Address 2", [] { return CMM.Address2.clip(); }},
        {"City", [] { return CMM.City.clip(); }},
        {"State", [] { return CMM.State.clip(); }},
        {"Zip", [] { return CMM.Zip.clip(); }},
        {"Phone", [] { return CMM.Phone.clip(); }},
        {"Fax", [] { return CMM.Fax.clip(); }},
        {"Email", [] { return CMM.Email.clip(); }},
        {"Web", [] { return CMM.Web.clip(); }},
        {"First Contact Date", [] { return date(CMM.FirstContact); }},
        {"Last Activity Date", [] { return date(CMM.LastActivity); }},
        {"Last Contact Date", [] { return date(CMM.LastContact); }},
        {"Next Contact Date", [] { return date(CMM.NextContact); }},
    };
    addUserFields(m, CMM);
    return m;
  }();
  // Employees have "Home Phone" and "Mobile Phone" but no plain "Phone", so that name is found
  // here only if a user-defined caption reads so.
  static const FieldMap employees = [] {
    FieldMap m{
        {"Full Name", [] { return PRE.FullName.clip(); }},
        {"First Name", [] { return PRE.FirstName.clip(); }},
        {"Middle Name", [] { return PRE.Middle.clip(); }},
        {"Last Name", [] { return PRE.LastName.clip(); }},
        {"Address 1", [] { return PRE.Address1.clip(); }},
        {"Address 2", [] { return PRE.Address2.clip(); }},
        {"City", [] { return PRE.City.clip(); }},
        {"State", [] { return PRE.State.clip(); }},
        {"Zip", [] { return PRE.Zip.clip(); }},
        {"Home Phone", [] { return PRE.Phone.clip(); }},
        {"Mobile Phone", [] { return PRE.Phone2.clip(); }},
        {"Email", [] { return PRE.Email.clip(); }},
    };
    addUserFields(m, PRE);
    return m;
  }();
  static const FieldMap vendors = [] {
    FieldMap m{
        {"Company Name", [] { return APV.VendorName.clip(); }},
        {"Contact", [] { return APV.Contact.clip(); }},
        {"Address 1", [] { return APV.Address.clip(); }},
        {"Address 2", [] { return APV.Address2.clip(); }},
        {"City", [] { return APV.City.clip(); }},
        {"State", [] { return APV.State.clip(); }},
        {"Zip", [] { return APV.Zip.clip(); }},
        {"Phone", [] { return APV.Phone.clip(); }},
        {"Fax", [] { return APV.Fax.clip(); }},
        {"Email", [] { return APV.Email.clip(); }},
    };
    addUserFields(m, APV);
    return m;
  }();
  static const FieldMap customers = [] {
    FieldMap m{
        {"Company Name", [] { return ARC.CustomerName.clip(); }},
        {"Contact", [] { return ARC.Contact.clip(); }},
        {"Address 1", [] { return ARC.Address.clip(); }},
        {"Address 2", [] { return ARC.Address2.clip(); }},
        {"City", [] { return ARC.City.clip(); }},
        {"State", [] { return ARC.State.clip(); }},
        {"Zip", [] { return ARC.Zip.clip(); }},
        {"Phone", [] { return ARC.Phone.clip(); }},
        {"Fax", [] { return ARC.Fax.clip(); }},
        {"Email", [] { return ARC.Email.clip(); }},
    };
    addUserFields(m, ARC);
    return m;
  }();
  static const FieldMap none;
  if (source == "CMMaster") return contacts;
  if (source == "PREmp") return employees;
  if (source == "APVendor") return vendors;
  if (source == "ARCust") return customers;
  return none;
}

// The merge list offers the user-defined fields under the kind's captions ("User Defined 1"
// until someone names them): such a name is the field "USD:U1" … of the same number. Empty
// when no caption of the kind reads `name`.
std::string userFieldNamed(const std::string& kind, std::string_view name) {
  // An empty name must stop here, or it would equal the first caption left blank.
  if (kind.empty() || CLIP(name).empty()) return {};
  ar::UserCaptions captions;
  const db::Read r = ar::readUserCaptions(kind, captions);
  if (r.failed()) return {};
  for (std::size_t i = 0; i < captions.size(); ++i) {
    // Without a stored caption row the default names apply: "User Defined 3" matches at i = 2 and
    // gives "USD:U3". Once a row exists only its captions count. Of two equal captions the lower
    // number wins.
    const std::string caption = r ? captions[i].clip() : "User Defined " + std::to_string(i + 1);
    if (caption == name) return "USD:U" + std::to_string(i + 1);
  }
  return {};
}

}  // namespace

bool mergeValue(std::string_view source, std::string_view name, const std::string& userName, std::string& value) {
  if (name == "Date") {
    value = date(TODAY());
    return true;
  }
  if (name == "User Name") {
    value = userName;
    return true;
  }
  // Trailing blanks would defeat the exact comparisons in fieldsOf.
  const std::string kind = CLIP(source);
  const FieldMap& fields = fieldsOf(kind);
  auto found = fields.find(name);
  // Captions are read only for names the map lacks, so a built-in field wins over a caption of the
  // same name. An empty answer is no key in the map and ends as unknown.
  if (found == fields.end()) found = fields.find(userFieldNamed(kind, name));
  if (found == fields.end()) return false;
  value = found->second();
  return true;
}

std::string mergeEmail(std::string_view text, std::string_view source, const std::string& userName, bool html) {
  return mergeEmailText(
      text, [&](std::string_view name, std::string& value) { return mergeValue(source, name, userName, value); },
      html);
}

std::string mergeLetter(std::string_view text, std::string_view source, const std::string& userName) {
  return mergeLetterText(text, [&](std::string_view name, std::string& value) {
    // Ordinary fields go first, so a contact caption reading "Salutation" takes precedence over
    // the record's own salutation. E-mail texts skip this fallback, as mergeEmail asks mergeValue
    // alone.
    if (mergeValue(source, name, userName, value)) return true;
    if (name == "Salutation" && CLIP(source) == kContacts) {
      value = CMM.Salutation.clip();
      return true;
    }
    return false;
  });
}

}  // namespace crv::cm
