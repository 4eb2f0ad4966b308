// The merge fields of e-mail texts and letters, and the mail settings' working copy.
#include <functional>
#include <map>

#include "contacts/messages.h"

#include "contacts/contactdata.h"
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

std::string mailSettingsFile() { return mail::emailSettingsFile(INIPATH.clip()); }

bool loadMailSettings() {
  mail::MailStatus status;
  EmailSettings = mail::loadEmailSettings(mailSettingsFile(), mail::emailPasswordCipher(), &status);
  return status.ok();
}

std::string currentUserName() {
  CLEAR(USR);
  USR.UserID = USERID;
  if (!GET(USERFILE, USR.KEYUSERID)) return {};
  return CLIP(USR.FirstName.clip() + " " + USR.LastName.clip());
}

namespace {

std::string date(Date d) { return d == 0 ? std::string() : CLIP(FORMAT(d, parsePicture("@d1"))); }

using Getter = std::function<std::string()>;
using FieldMap = std::map<std::string, Getter, std::less<>>;

// The fifteen user-defined fields of a record buffer, as "USD:U1" to "USD:U15".
template <class Rec>
void addUserFields(FieldMap& m, Rec& buffer) {
  using Field = decltype(&Rec::UD1);
  static constexpr Field ud[] = {&Rec::UD1,  &Rec::UD2,  &Rec::UD3,  &Rec::UD4,  &Rec::UD5,
                                 &Rec::UD6,  &Rec::UD7,  &Rec::UD8,  &Rec::UD9,  &Rec::UD10,
                                 &Rec::UD11, &Rec::UD12, &Rec::UD13, &Rec::UD14, &Rec::UD15};
  for (int i = 0; i < 15; ++i) {
    Field f = ud[i];
    m["USD:U" + std::to_string(i + 1)] = [&buffer, f] { return (buffer.*f).clip(); };
  }
}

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
  if (kind.empty() || CLIP(name).empty()) return {};
  ar::UserCaptions captions;
  const db::Read r = ar::readUserCaptions(kind, captions);
  if (r.failed()) return {};
  for (std::size_t i = 0; i < captions.size(); ++i) {
    const std::string caption = r ? captions[i].clip() : "User Defined " + std::to_string(i + 1);
    if (caption == name) return "USD:U" + std::to_string(i + 1);
  }
  return {};
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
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
  const std::string kind = CLIP(source);
  const FieldMap& fields = fieldsOf(kind);
  auto found = fields.find(name);
  if (found == fields.end()) found = fields.find(userFieldNamed(kind, name));
  if (found == fields.end()) return false;
  value = found->second();
  return true;
}

std::string mergeEmail(std::string_view text, std::string_view source, const std::string& userName, bool html) {
  constexpr std::size_t kMergedLimit = 16384;
  std::string out;
  std::size_t copyFrom = 0;
  while (true) {
    std::size_t open = text.find('{', copyFrom);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    std::string name(text.substr(open + 1, std::min<std::size_t>(close - open - 1, 60)));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string value;
    out.append(text.substr(copyFrom, open - copyFrom));
    if (mergeValue(source, name, userName, value) && !value.empty()) {
      out += html ? htmlEscape(value) : value;
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    copyFrom = close + 1;
  }
  out.append(text.substr(copyFrom));
  while (!out.empty() && (out.back() == ' ')) out.pop_back();
  if (out.size() > kMergedLimit) out.resize(kMergedLimit);
  return out;
}

namespace {

// A value goes into RTF as text: its backslashes and braces escaped, so a name such as
// "Smith {old}" neither opens a group nor ends the letter's own.
std::string rtfText(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string mergeLetter(std::string_view text, std::string_view source, const std::string& userName) {
  std::string out;
  std::size_t copyFrom = 0, searchFrom = 0;
  while (true) {
    const std::size_t open = text.find('{', searchFrom);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    // What is no field is passed over from just after its "{": a field inside it (the
    // document's own group opens before the first field) is still found.
    searchFrom = open + 1;
    // The editor stores a typed brace escaped, so a field reads "\{Name\}": the name ends
    // with the backslash of the closing brace, and a backslash comes just before the "{".
    std::string_view name = text.substr(open + 1, std::min<std::size_t>(close - open - 1, 60));
    if (open == 0 || text[open - 1] != '\\' || open - 1 < copyFrom || name.empty() || name.back() != '\\') continue;
    name.remove_suffix(1);
    std::string value;
    bool known = mergeValue(source, name, userName, value);
    if (!known && name == "Salutation" && CLIP(source) == kContacts) {
      value = CMM.Salutation.clip();
      known = true;
    }
    if (!known) continue;
    searchFrom = close + 1;
    out.append(text.substr(copyFrom, open - 1 - copyFrom));
    if (value.empty()) {
      // The field vanishes with the blanks before it: "Dear {First Name}," reads "Dear,";
      // blanks that end a run of formatting just before the field go too.
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && out.back() == '}' && (out.size() < 2 || out[out.size() - 2] != '\\')) {
        std::size_t from = out.size() - 1;
        while (from > 0 && out[from - 1] == ' ') --from;
        out.erase(from, out.size() - 1 - from);
      }
    } else {
      out += rtfText(value);
    }
    copyFrom = close + 1;
  }
  // The rest is copied whole: the letter's closing braces stay.
  out.append(text.substr(copyFrom));
  return out;
}

}  // namespace crv::cm
