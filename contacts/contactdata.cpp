/*
 * Composes and splits contact names, keeps contacts in step with the customer, vendor or employee
 * records they mirror, and deletes, creates, imports and exports contacts. The mirror functions
 * share the table buffers: readMirrored fills ARC, APV or PRE, and copyFromMirrored then copies
 * from there, so the read must come first. For groups, FillEntityFieldQueues loads the field names
 * of the kind in EntityType, rewriteGroupFilter uses them to turn a stored filter into an
 * expression, and BuildGroupQueue runs that over the kind's table into GLOGroupQue. Contact and
 * group deletion, mass creation and import each run in one transaction.
 */
#include "contacts/contactdata.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "frame/userrights.h"
#include "frame/userfiles.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::cm {

using namespace crv::ui;

namespace {

// Drops trailing blanks only; leading ones stay and are left to trimLeft.
std::string clipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string trimLeft(std::string s) {
  // For an empty or all-blank text the search returns npos, which min cuts down to the length, so
  // the whole text is erased.
  s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
  return s;
}

}  // namespace

// ---- names ------------------------------------------------------------------------------------

std::string composeContactName(std::string_view first, std::string_view middle, std::string_view last) {
  // Reduces the middle name to its first letter and a period: "Ann", "Marie" and "Lee" give "Ann
  // M. Lee". Without a middle name the result is "Ann Lee". The letter's case is kept as entered.
  std::string m = trimLeft(clipped(middle));
  std::string out = clipped(first) + " ";
  if (!m.empty()) out += std::string(1, m.front()) + ". ";
  out += clipped(last);
  // An empty first name leaves a blank in front, which trimLeft removes; Str<40> then cuts the
  // result to 40 characters.
  return Str<40>(trimLeft(out)).str();
}

void composeContact(CMMASTER_Rec& c) {
  c.Contact = composeContactName(c.ContactFirstName.str(), c.ContactMiddleName.str(), c.ContactLastName.str());
}

// Takes the first word as first name, the last word as last name and one letter of what stands
// between as middle name. For "Ann Marie Lee" the blanks are at 3 and 9, giving Ann, M and Lee.
// The three parts are cleared first, so parts of an earlier name don't remain.
void splitContact(CMMASTER_Rec& c, std::string_view name) {
  const std::string n = clipped(name);
  const auto f = n.find(' ');
  c.ContactFirstName = "";
  c.ContactMiddleName = "";
  c.ContactLastName = "";
  if (f == std::string::npos) {
    c.ContactFirstName = n;
    return;
  }
  const auto l = n.rfind(' ');
  c.ContactFirstName = n.substr(0, f);
  // First and last blank are the same, so there are just two words and no middle name.
  if (l == f) {
    c.ContactLastName = n.substr(f + 1);
    return;
  }
  if (f + 1 < n.size()) c.ContactMiddleName = n.substr(f + 1, 1);
  c.ContactLastName = n.substr(l + 1);
}

// ---- the mirrored record ----------------------------------------------------------------------

namespace {

// A blank type becomes a space, which matches none of the mirrored kinds and avoids taking the
// first letter of an empty text.
char kindOf(const CMMASTER_Rec& c) { return c.Type.blank() ? ' ' : c.Type.str()[0]; }

// The mirrored pairs: the contact's field and the record's, in the order they are copied.
struct Pair {
  std::string contact;
  // Written as a three-letter prefix, a colon and the field name. writeBackMirrored removes the
  // first four characters, so "ARC:City" is looked up as "City"; a prefix of another length would
  // break that.
  std::string record;
};

// Serves both directions: copyFromMirrored reads along these pairs and writeBackMirrored writes
// along them. A kind without a mirrored record gets an empty list, so there is nothing to copy.
std::vector<Pair> mirrorPairs(char kind) {
  switch (kind) {
    case 'C':
      return {{"Name", "ARC:CustomerName"}, {"Address1", "ARC:Address"}, {"Address2", "ARC:Address2"},
              {"City", "ARC:City"},         {"State", "ARC:State"},      {"Zip", "ARC:Zip"},
              {"Phone", "ARC:Phone"},       {"Fax", "ARC:Fax"},          {"Email", "ARC:Email"},
              {"Web", "ARC:WebSite"},       {"Contact", "ARC:Contact"}};
    case 'V':
      return {{"Name", "APV:VendorName"}, {"Address1", "APV:Address"}, {"Address2", "APV:Address2"},
              {"City", "APV:City"},       {"State", "APV:State"},      {"Zip", "APV:Zip"},
              {"Phone", "APV:Phone"},     {"Fax", "APV:Fax"},          {"Email", "APV:Email"},
              {"Web", "APV:WebSite"},     {"Contact", "APV:Contact"}};
    // An employee's Phone2 is paired with the contact's Fax. Web and Contact have no partner here,
    // so changes to them stay in the contact.
    case 'E':
      // The employee's name is shown, never written back.
      return {{"Address1", "PRE:Address1"}, {"Address2", "PRE:Address2"}, {"City", "PRE:City"},
              {"State", "PRE:State"},       {"Zip", "PRE:Zip"},           {"Phone", "PRE:Phone"},
              {"Fax", "PRE:Phone2"},        {"Email", "PRE:Email"}};
    default: return {};
  }
}

}  // namespace

// Loads the mirrored record into its shared buffer (ARC, APV or PRE), replacing what was there.
// False covers a kind without such a record, a missing row and a failed read alike.
bool readMirrored(const CMMASTER_Rec& c) {
  const Long id = c.EntityID;
  switch (kindOf(c)) {
    case 'C': return static_cast<bool>(db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; }));
    case 'V': return static_cast<bool>(db::find(APV, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = id; }));
    case 'E':
      return static_cast<bool>(db::find(PRE, &PREMP_Rec::KEYEMPLOYEEID,
                                        [&](PREMP_Rec& k) { k.EmployeeID = static_cast<UShort>(id & 0xFFFF); }));
    default: return false;
  }
}

// Expects a contact of type C, V or E whose record readMirrored has just loaded; the values come
// straight from the shared buffers. With fillContactPerson the person is filled in as well, but a
// name already present is kept.
void copyFromMirrored(CMMASTER_Rec& c, bool fillContactPerson) {
  const char kind = kindOf(c);
  for (const Pair& p : mirrorPairs(kind)) {
    // The person has a rule of its own further down, so it is left out of the plain copy.
    if (p.contact == "Contact") continue;
    setContactFieldText(c, p.contact, db::findField(p.record).field->io->getText(db::findField(p.record).address()));
  }
  if (kind == 'E') {
    c.Name = PRE.FullName;
    if (fillContactPerson && c.Contact.blank()) c.Contact = PRE.FullName.str();
    return;
  }
  const Str<40>& person = kind == 'C' ? ARC.Contact : APV.Contact;
  // Needs a person in the record and none in the contact. The name is then also split, so that the
  // three parts agree with the full name.
  if (fillContactPerson && !person.blank() && c.Contact.blank()) {
    c.Contact = person;
    splitContact(c, person.str());
  }
}

// A contact that mirrors nothing may be changed by anyone. For the others the user's own access
// flag for customers, vendors or employees decides.
bool mayChangeMirrored(const CMMASTER_Rec& c) {
  const char kind = kindOf(c);
  if (kind != 'C' && kind != 'V' && kind != 'E') return true;
  USERFILE_Rec user;
  // No row, or no answer: the least rights.
  if (!ar::readOwnUser(user)) return false;
  if (kind == 'C') return user.CustomerAccess != 0;
  if (kind == 'V') return user.VendorAccess != 0;
  return user.EmployeeAccess != 0;
}

// Compares the contact before and after the edit and writes just the fields that differ, so values
// changed in the mirrored record by someone else in the meantime are kept. If only Phone was
// edited, only Phone is written. On failure, error names the table concerned.
bool writeBackMirrored(const CMMASTER_Rec& before, const CMMASTER_Rec& after, std::string& error) {
  const char kind = kindOf(after);
  std::vector<Pair> changed;
  for (const Pair& p : mirrorPairs(kind)) {
    // The contact person is the user's when the user changed one of its parts; the form
    // composing it from unchanged parts is no change of the user's.
    const bool differs = p.contact == "Contact"
                             ? !(before.ContactFirstName == after.ContactFirstName &&
                                 before.ContactMiddleName == after.ContactMiddleName &&
                                 before.ContactLastName == after.ContactLastName)
                             : contactFieldText(before, p.contact) != contactFieldText(after, p.contact);
    if (differs) changed.push_back(p);
  }
  // Nothing differs, so the mirrored record is neither read nor locked by a write. Types without
  // pairs leave here too.
  if (changed.empty()) return true;
  // One routine serves the three row types: it finds the fields by name in the table definition
  // and sets them as text.
  auto apply = [&](void* record, const db::TableDef& t) {
    for (const Pair& p : changed) {
      const db::FieldDef& f = t.fields[static_cast<std::size_t>(t.fieldIndex(p.record.substr(4)))];
      f.io->setText(f.element(record), contactFieldText(after, p.contact));  // cut to the field's width
    }
    return true;
  };
  const Long id = after.EntityID;
  db::Read r;
  const char* table = "";
  if (kind == 'C') {
    table = " Saving ARCust";
    r = db::update(&ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; },
                   [&](ARCUST_Rec& row) { return apply(&row, ARCUST_Rec::def()); });
  } else if (kind == 'V') {
    table = " Saving APVendor";
    r = db::update(&APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = id; },
                   [&](APVENDOR_Rec& row) { return apply(&row, APVENDOR_Rec::def()); });
  } else {
    // Only employees arrive here, since a type without pairs has already returned with an empty
    // list of changes.
    table = " Saving PREmp";
    r = db::update(&PREMP_Rec::KEYEMPLOYEEID, [&](PREMP_Rec& k) { k.EmployeeID = static_cast<UShort>(id & 0xFFFF); },
                   [&](PREMP_Rec& row) { return apply(&row, PREMP_Rec::def()); });
  }
  if (r.failed()) {
    error = r.error + table;
    return false;
  }
  // The update ran without an error but found no row, which is reported differently from a
  // database failure.
  if (!r) {
    error = std::string("The record this contact mirrors no longer exists:") + table;
    return false;
  }
  return true;
}

// ---- whole-contact work ----------------------------------------------------------------------

db::Read deleteNotes(std::string_view owner, Long id) {
  const std::string ownerText(owner);
  // NOTES keeps the owner's number as text, so the id is compared as text: contact 42 is looked up
  // as "42".
  const std::string idText = std::to_string(id);
  std::vector<std::int64_t> at;
  db::Read r = db::positions(at, &NOTES_Rec::KEYENTITYID,
                             [&](NOTES_Rec& k) {
                               k.FileName = ownerText;
                               k.EntityID = idText;
                             },
                             [&](const NOTES_Rec& n) { return n.FileName.clip() == ownerText && n.EntityID.clip() == idText; });
  if (r.failed()) return r;
  // The positions were collected before the first removal, so the deletes don't disturb the walk
  // along the key.
  for (std::int64_t p : at) {
    r = db::removeAt<NOTES_Rec>(p);
    if (r.failed()) return r;
  }
  return db::Read{db::Read::Outcome::Found, 0, {}};
}

// Removes the contact and its notes together. Each early return comes before the commit, so a
// failure while deleting the notes does not make the contact's removal final.
bool deleteContact(Long id, std::string& error) {
  db::Transaction t({CMMASTER, NOTES});
  if (!t) {
    error = ERROR();
    return false;
  }
  db::Read r = db::remove(&CMMASTER_Rec::KEYRECORDID, [&](CMMASTER_Rec& k) { k.RecordID = id; });
  // Covers two cases: the delete failed, or there was no such row. Only the first has a database
  // error to pass on.
  if (!r) {
    error = r.failed() ? r.error : "The contact no longer exists";
    return false;
  }
  // Only once the contact itself is gone: its notes.
  r = deleteNotes(kContacts, id);
  if (r.failed()) {
    error = r.error + " Deleting Notes";
    return false;
  }
  if (!t.commit()) {
    error = ERROR();
    return false;
  }
  return true;
}

// Removes the group, its member rows and its notes in one transaction, in that order. The
// contacts, vendors, customers or employees the members point to are not touched.
bool deleteGroup(Long id, std::string& error) {
  db::Transaction t({CMGROUP, CMGRPMEM, NOTES});
  if (!t) {
    error = ERROR();
    return false;
  }
  db::Read r = db::remove(&CMGROUP_Rec::KEYGROUPID, [&](CMGROUP_Rec& k) { k.GroupID = id; });
  if (!r) {
    error = r.failed() ? r.error : "The group no longer exists";
    return false;
  }
  std::vector<std::int64_t> at;
  r = db::positions(at, &CMGRPMEM_Rec::KEYGROUPID, [&](CMGRPMEM_Rec& k) { k.GroupID = id; },
                    [&](const CMGRPMEM_Rec& m) { return m.GroupID == id; });
  // Stops at the first failure, and does not start when collecting the positions has already
  // failed. The notes are then skipped as well and r still holds the error to report.
  for (std::size_t i = 0; i < at.size() && !r.failed(); ++i) r = db::removeAt<CMGRPMEM_Rec>(at[i]);
  if (!r.failed()) r = deleteNotes("CMGroup", id);
  if (r.failed()) {
    error = r.error;
    return false;
  }
  if (!t.commit()) {
    error = ERROR();
    return false;
  }
  return true;
}

// Goes through all customers, vendors or employees and adds a contact for those that have none.
// Existing customer contacts are refreshed from their record, while existing vendor and employee
// contacts are left as they are. A database error on a contact ends the run before the commit.
bool createMirroredContacts(char kind, int& added, std::string& error) {
  added = 0;
  db::Transaction t({CMMASTER});
  if (!t) {
    error = ERROR();
    return false;
  }
  const db::File* source = kind == 'C' ? &ARCUST : kind == 'V' ? &APVENDOR : &PREMP;
  // The ids are read in full before any work starts, because the view fills the same buffers that
  // readMirrored loads again for each id.
  std::vector<Long> ids;
  db::View v(*source);
  if (!v.open()) {
    error = ERROR();
    return false;
  }
  while (v.next()) ids.push_back(kind == 'C' ? ARC.CustomerID : kind == 'V' ? APV.VendorID : Long{PRE.EmployeeID});
  for (Long id : ids) {
    CMMASTER_Rec c;
    c.Type = std::string(1, kind);
    c.EntityID = id;
    // A record that can't be loaded any more is passed over, and the run continues with the next
    // id.
    if (!readMirrored(c)) continue;
    const db::Read r = db::first(
        c, &CMMASTER_Rec::KEYENTITYID,
        [&](CMMASTER_Rec& k) {
          k.Type = std::string(1, kind);
          k.EntityID = id;
        },
        [&](const CMMASTER_Rec& m) { return m.Type.clip() == std::string(1, kind) && m.EntityID == id; });
    if (r.failed()) {
      error = r.error + " Reading CMMaster";
      return false;
    }
    // The contact exists already; only for customers does the run go on and bring it up to date.
    if (r && kind != 'C') continue;
    if (!r) {
      // No row was found, so c starts again as an empty record and carries over nothing from the
      // search.
      c = CMMASTER_Rec{};
      c.Type = std::string(1, kind);
      c.EntityID = id;
    }
    // The contact person is not requested here, because the lines below set it even when the
    // contact already has one.
    copyFromMirrored(c, false);
    if (kind == 'E') {
      c.Contact = PRE.FullName.str();
    } else {
      const Str<40>& person = kind == 'C' ? ARC.Contact : APV.Contact;
      if (!person.blank()) {
        c.Contact = person;
        splitContact(c, person.str());
      }
    }
    if (r) {
      // c is the row found by the search with the mirrored fields replaced, so writing it back
      // whole keeps its remaining values. Refreshed contacts are not counted in added.
      const Long rid = c.RecordID;
      const db::Read u = db::update(&CMMASTER_Rec::KEYRECORDID, [&](CMMASTER_Rec& k) { k.RecordID = rid; },
                                    [&](CMMASTER_Rec& row) {
                                      row = c;
                                      return true;
                                    });
      if (u.failed()) {
        error = u.error + " Saving CMMaster";
        return false;
      }
      continue;
    }
    const db::Read a = db::add(c);
    if (a.failed()) {
      error = a.error + " Inserting CMMaster";
      return false;
    }
    ++added;
  }
  if (!t.commit()) {
    error = ERROR();
    // Nothing was stored, so the count goes back to zero.
    added = 0;
    return false;
  }
  return true;
}

// ---- the field catalogue ----------------------------------------------------------------------

namespace {

// A label for the user and the prefixed field name that takes its place in an expression.
struct Fixed {
  const char* label;
  const char* field;
};

// The order of the contact rows matters: FillEntityFieldQueues takes the first eleven, up to Web,
// as one block and the four dates after them as another. A row added or moved here needs those
// limits adjusted. An unknown kind gives an empty list.
std::vector<Fixed> fixedRows(const std::string& kind) {
  if (kind == kContacts)
    return {{"Company Name", "CMM:Name"},        {"Contact Name", "CMM:Contact"},
            {"Address 1", "CMM:Address1"},       {"Address 2", "CMM:Address2"},
            {"City", "CMM:City"},                {"State", "CMM:State"},
            {"Zip", "CMM:Zip"},                  {"Phone", "CMM:Phone"},
            {"Fax", "CMM:Fax"},                  {"Email", "CMM:Email"},
            {"Web", "CMM:Web"},                  {"First Contact Date", "CMM:FirstContact"},
            {"Last Activity Date", "CMM:LastActivity"}, {"Last Contact Date", "CMM:LastContact"},
            {"Next Contact Date", "CMM:NextContact"}};
  if (kind == kEmployees)
    return {{"Full Name", "PRE:FullName"}, {"First Name", "PRE:FirstName"}, {"Middle Name", "PRE:Middle"},
            {"Last Name", "PRE:LastName"}, {"Address 1", "PRE:Address1"},   {"Address 2", "PRE:Address2"},
            {"City", "PRE:City"},          {"State", "PRE:State"},          {"Zip", "PRE:Zip"},
            {"Home Phone", "PRE:Phone"},   {"Mobile Phone", "PRE:Phone2"},  {"Email", "PRE:Email"},
            {"Active", "PRE:Status"}};
  if (kind == kVendors)
    return {{"Vendor Name", "APV:VendorName"}, {"Contact Name", "APV:Contact"}, {"Address 1", "APV:Address"},
            {"Address 2", "APV:Address2"},     {"City", "APV:City"},            {"State", "APV:State"},
            {"Zip", "APV:Zip"},                {"Phone", "APV:Phone"},          {"Fax", "APV:Fax"},
            {"Email", "APV:Email"},            {"Active", "APV:Active"}};
  if (kind == kCustomers)
    return {{"Customer Name", "ARC:CustomerName"}, {"Contact Name", "ARC:Contact"}, {"Address 1", "ARC:Address"},
            {"Address 2", "ARC:Address2"},         {"City", "ARC:City"},            {"State", "ARC:State"},
            {"Zip", "ARC:Zip"},                    {"Phone", "ARC:Phone"},          {"Fax", "ARC:Fax"},
            {"Email", "ARC:Email"},                {"Active", "ARC:Active"}};
  return {};
}

// Whatever is not one of the first three kinds gets ARC, so callers must have ruled out unknown
// kinds before.
std::string prefixOf(const std::string& kind) {
  if (kind == kContacts) return "CMM";
  if (kind == kEmployees) return "PRE";
  if (kind == kVendors) return "APV";
  return "ARC";
}

// The kind's labels of its fifteen user-defined fields; the row is made when missing.
std::vector<std::string> userLabels(const std::string& kind) {
  USERDEF_Rec row;
  const db::Read r = db::find(row, &USERDEF_Rec::KEYFILE, [&](USERDEF_Rec& k) { k.File = kind; });
  if (r.failed()) MESSAGE(r.error + " Accessing UserDef");
  if (!r) {
    row = USERDEF_Rec{};
    row.File = kind;
  }
  std::vector<std::string> out;
  const db::TableDef& t = USERDEF_Rec::def();
  for (int n = 1; n <= 15; ++n) {
    // The fields are named U1 to U15 and are found by name, so their position in the table doesn't
    // matter.
    const db::FieldDef& f = t.fields[static_cast<std::size_t>(t.fieldIndex('U' + std::to_string(n)))];
    // Without a stored row the labels read "User Defined 1" to "User Defined 15", which are also
    // the values saved for the new row.
    if (!r) f.io->setText(f.element(&row), "User Defined " + std::to_string(n));
    out.push_back(f.io->getText(f.element(&row)));
  }
  // Stored only when the row is truly missing. After a failed read the defaults are returned but
  // not written, since the row may well exist.
  if (!r && !r.failed()) db::add(row);  // tried again at the next call when it fails
  return out;
}

}  // namespace

// Rebuilds both queues for the kind in EntityType: FilterQ for group filters and MergeQ for merge
// fields. An unknown kind leaves FilterQ empty and MergeQ with its single blank row.
void FillEntityFieldQueues() {
  const std::string kind = EntityType.clip();
  FilterQ.clear();
  MergeQ.clear();
  MergeQ.push_back({});
  const std::vector<Fixed> fixed = fixedRows(kind);
  if (fixed.empty()) return;
  const std::vector<std::string> labels = userLabels(kind);
  const std::string prefix = prefixOf(kind);
  for (const Fixed& f : fixed) FilterQ.push_back({f.label, f.field});
  for (int n = 1; n <= 15; ++n)
    FilterQ.push_back({labels[static_cast<std::size_t>(n - 1)], prefix + ":UD" + std::to_string(n)});
  // The blank first row is kept for contacts alone.
  if (kind != kContacts) MergeQ.clear();
  if (kind == kContacts) {
    MergeQ.push_back({"Date", "TODAY()"});
    // Indexes 0 to 10 run from Company Name to Web. The salutation and the contact's name parts
    // follow, then indexes 11 to 14, the four dates.
    for (std::size_t i = 0; i < 11; ++i) MergeQ.push_back({fixed[i].label, fixed[i].field});
    MergeQ.push_back({"Salutation", "CMM:Salutation"});
    MergeQ.push_back({"Contact", "CMM:Contact"});
    MergeQ.push_back({"Contact First Name", "CMM:ContactFirstName"});
    MergeQ.push_back({"Contact Last Name", "CMM:ContactLastName"});
    for (std::size_t i = 11; i < 15; ++i) MergeQ.push_back({fixed[i].label, fixed[i].field});
    MergeQ.push_back({"User Name", "USR:FullName"});
  } else if (kind == kEmployees) {
    for (const Fixed& f : fixed) MergeQ.push_back({f.label, f.field});
    MergeQ.push_back({"Date", "TODAY()"});
    MergeQ.push_back({"User Name", "USR:FullName"});
  } else {
    MergeQ.push_back({"Date", "TODAY()"});
    MergeQ.push_back({"User Name", "USR:FullName"});
  }
  for (int n = 1; n <= 15; ++n)
    MergeQ.push_back({labels[static_cast<std::size_t>(n - 1)], prefix + ":UD" + std::to_string(n)});
}

namespace {
struct KindWord {
  const char* kind;
  const char* word;
};
// Read in both directions, by sourceWordOf and entityTypeOf, so a pair entered here is known to
// both.
constexpr KindWord kKindWords[] = {
    {kContacts, "Contacts"}, {kEmployees, "Employees"}, {kVendors, "Vendors"}, {kCustomers, "Customers"}};
}  // namespace

std::string sourceWordOf(std::string_view entityType) {
  const std::string kind = clipped(entityType);
  for (const KindWord& k : kKindWords)
    if (kind == k.kind) return k.word;
  // A kind without a word is returned as it came, less its trailing blanks.
  return kind;
}

// Also accepts a value that is already an entity type: it matches no word and is returned
// unchanged, which useEntityType depends on.
std::string entityTypeOf(std::string_view sourceWord) {
  const std::string word = clipped(sourceWord);
  for (const KindWord& k : kKindWords)
    if (word == k.word) return k.kind;
  return word;
}

void useEntityType(std::string_view entityType) {
  const std::string kind = entityTypeOf(entityType);
  EntityType = kind;
  // The first row's field name starts with the table prefix, such as CMM in "CMM:Name", and so
  // tells which kind FilterQ holds. When it agrees with the new kind, the queues are kept and the
  // labels are not read again.
  if (FilterQ.empty() || FilterQ.front().RealName.str().substr(0, 3) != kind.substr(0, 3)) FillEntityFieldQueues();
}

// ---- group filters ----------------------------------------------------------------------------

namespace {

void replaceAll(std::string& text, const std::string& token, const std::string& by) {
  // The search goes on behind the inserted text, so a replacement that contains the token itself
  // can't cause an endless loop.
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
    text.replace(at, token.size(), by);
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // plain char can give for accented letters.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Where the quoted text starting at `open` (a quote) ends: its closing quote; npos if none.
std::size_t closingQuote(const std::string& text, std::size_t open) {
  const char q = text[open];
  for (std::size_t i = open + 1; i < text.size(); ++i)
    if (text[i] == q) return i;
  return std::string::npos;
}

// True for the positions of `text` inside single-quoted texts (the user's own text is never
// rewritten).
std::vector<bool> quotedMask(const std::string& text) {
  std::vector<bool> mask(text.size(), false);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\'') continue;
    const std::size_t end = closingQuote(text, i);
    // A quote that is never closed hides everything up to the end of the text.
    const std::size_t last = end == std::string::npos ? text.size() - 1 : end;
    for (std::size_t j = i; j <= last; ++j) mask[j] = true;
    // Continues after the closing quote, so that this quote is not taken as the start of another
    // text.
    i = last;
  }
  return mask;
}

// The next occurrence of `word` (upper case) outside quoted text, from `from`.
std::size_t findKeyword(const std::string& text, const std::string& word, std::size_t from) {
  // Upper-casing keeps the length, so a position in up is valid in text. The mask is built anew in
  // each call because callers change the text between calls. The match is not limited to whole
  // words, so longer names that contain the word are found too.
  const std::string up = upper(text);
  const std::vector<bool> mask = quotedMask(text);
  for (std::size_t at = up.find(word, from); at != std::string::npos; at = up.find(word, at + 1))
    if (!mask[at]) return at;
  return std::string::npos;
}

}  // namespace

// Works in fixed stages: field names and placeholders in braces, quotes, a parenthesis count, then
// the functions. The result has either text or problem set, not both. FilterQ must already hold
// the fields of the group's kind, since names in braces are resolved from it.
RewrittenFilter rewriteGroupFilter(std::string_view stored) {
  RewrittenFilter out;
  std::string work(clipped(stored));
  if (work.size() > kFilterLimit) {
    out.problem = "PROBLEM: The filter is longer than " + std::to_string(kFilterLimit) + " characters.";
    return out;
  }
  for (const CatalogueRow& row : FilterQ) {
    if (row.Name.blank()) continue;
    // For contacts "{City}" becomes "CMM:City". A name that is not in the queue keeps its braces.
    replaceAll(work, "{" + row.Name.clip() + "}", row.RealName.clip());
  }
  static const std::pair<const char*, const char*> placeholders[] = {
      {"{CurFP}", "CurrentFiscalPeriod"},          {"{Seg1}", "SYS:Segment1Digits"},
      {"{Seg2}", "SYS:Segment2Digits"},            {"{Seg3}", "SYS:Segment3Digits"},
      {"{DepSeg}", "SYS:DepartmentSegment"},       {"{RetEarn}", "CLIP(SYS:RetainedEarnings)"},
      {"{CurEarn}", "CLIP(SYS:CurrentEarnings)"},  {"{MAcct}", "CLIP(SYS:MissingAccounts)"},
      {"{JNL}", "SYS:JobNumberDigits"},            {"{CCL}", "SYS:CostCodeDigits"},
      {"{CCMethod}", "SYS:EstimatedCompletionMethod"}};
  for (const auto& [token, by] : placeholders) replaceAll(work, token, by);
  // Has to happen before the first mask is built, because quotedMask recognises only single
  // quotes.
  std::replace(work.begin(), work.end(), '"', '\'');
  {
    int depth = 0;
    const std::vector<bool> mask = quotedMask(work);
    for (std::size_t i = 0; i < work.size(); ++i) {
      // Parentheses inside quoted text belong to the user's value: Name = 'A (B' passes the count
      // with depth 0.
      if (mask[i]) continue;
      if (work[i] == '(') ++depth;
      if (work[i] == ')') --depth;
    }
    if (depth != 0) {
      out.problem = "PROBLEM: Missing Parenthesis";
      return out;
    }
  }
  // LEN(x) counts without trailing blanks: LEN(CLIP(x)).
  for (std::size_t at = findKeyword(work, "LEN(", 0); at != std::string::npos; at = findKeyword(work, "LEN(", at + 4)) {
    // Counts nested pairs to find the parenthesis that closes this LEN. In LEN(SUB(x,1,2)) the
    // first closing one lowers the depth from 1 to 0, and the second meets depth 0 and is the one
    // wanted.
    int depth = 0;
    std::size_t close = std::string::npos;
    for (std::size_t i = at + 4; i < work.size() && close == std::string::npos; ++i) {
      if (work[i] == '(') ++depth;
      else if (work[i] == ')' && depth-- == 0) close = i;
    }
    if (close == std::string::npos) continue;
    // The closing parenthesis goes in first, because it lies behind the keyword and leaves the
    // position of LEN unchanged. LEN(A)>3 becomes LEN(A))>3 and then LEN(CLIP(A))>3.
    work.insert(close, ")");
    work.replace(at, 4, "LEN(CLIP(");
  }
  for (std::size_t at = findKeyword(work, "MID(", 0); at != std::string::npos; at = findKeyword(work, "MID(", at + 4))
    work.replace(at, 4, "SUB(");
  // After a replacement the search resumes six characters on, past the LIST( inside the new
  // INLIST(. Otherwise the same word would be found again.
  for (std::size_t at = findKeyword(work, "LIST(", 0); at != std::string::npos; at = findKeyword(work, "LIST(", at + 6)) {
    // This one is already written as INLIST(, so it is left alone.
    if (at >= 2 && upper(work.substr(at - 2, 2)) == "IN") continue;
    work.replace(at, 5, "INLIST(");
  }
  // left contains 'text' -> INSTRING(UPPER('text'),UPPER(left),1,1)
  for (std::size_t at = findKeyword(work, "CONTAINS", 0); at != std::string::npos;
       at = findKeyword(work, "CONTAINS", at)) {
    std::size_t end = at;
    while (end > 0 && work[end - 1] == ' ') --end;
    if (end == 0) {
      out.problem = "PROBLEM: \"contains\" function has incorrect format.";
      return out;
    }
    // Walks left to the start of the operand. A blank or an opening parenthesis ends it, but only
    // outside brackets: in "(UPPER(A B) CONTAINS 'x')" the blank between A and B is passed, and
    // the outer parenthesis ends the walk, leaving UPPER(A B).
    std::size_t start = end;
    int braces = 0, parens = 0;
    while (start > 0) {
      const char ch = work[start - 1];
      if (ch == '}') ++braces;
      else if (ch == '{') --braces;
      else if (ch == ')') ++parens;
      else if (ch == '(' && parens-- == 0) break;
      else if (ch == ' ' && braces == 0 && parens == 0) break;
      --start;
    }
    const std::string left = work.substr(start, end - start);
    // The 8 is the length of CONTAINS, so the search for the quote starts right behind the word.
    const std::size_t open = work.find('\'', at + 8);
    if (open == std::string::npos) {
      out.problem = "PROBLEM: \"contains\" function missing quotes.";
      return out;
    }
    const std::size_t close = closingQuote(work, open);
    if (close == std::string::npos) {
      out.problem = "PROBLEM: \"contains\" function missing second quote.";
      return out;
    }
    // Only blanks may stand between CONTAINS and its quoted text, and there must be an operand on
    // the left.
    if (left.empty() || work.find_first_not_of(' ', at + 8) != open) {
      out.problem = "PROBLEM: \"contains\" function has incorrect format.";
      return out;
    }
    const std::string quoted = work.substr(open, close - open + 1);
    // Both sides are put in upper case, so the comparison ignores letter case.
    const std::string by = "INSTRING(UPPER(" + quoted + "),UPPER(" + left + "),1,1)";
    work.replace(start, close + 1 - start, by);
    // Moves past the inserted text, so a quoted value that itself contains the word is not
    // examined again.
    at = start + by.size();
  }
  // The replacements can make the text longer than the stored one, so the limit is checked a
  // second time.
  if (work.size() > kFilterLimit) {
    out.problem = "PROBLEM: The filter is longer than " + std::to_string(kFilterLimit) + " characters.";
    return out;
  }
  out.text = work;
  return out;
}

namespace {

struct Source {
  const db::File* file;
  const char* order;  // the table's own order
};

void addMember(std::string_view company, std::string_view name, std::string_view phone, std::string_view email,
               Long id, const char* kind) {
  // Empties the queue's buffer, so that fields not set below don't keep values from the member
  // before.
  GLOGroupQue.CLEAR();
  GGQ.Company = company;
  std::string n(name);
  // Commas are removed from the name: "Lee, Ann" is added as "Lee Ann".
  n.erase(std::remove(n.begin(), n.end(), ','), n.end());
  GGQ.Name = n;
  GGQ.Phone = phone;
  GGQ.Email = email;
  GGQ.EntityID = id;
  GGQ.EntityType = kind;
  GLOGroupQue.ADD();
}

// The row of the kind in the buffers, as a member.
void addCurrent(const std::string& kind) {
  // Reads the shared buffers, so the row must have been loaded by a view or a find just before.
  // For employees the full name goes into Company and the first name into Name. A kind not named
  // here is treated as a customer.
  if (kind == kContacts) addMember(CMM.Name.str(), CMM.Contact.str(), CMM.Phone.str(), CMM.Email.str(), CMM.RecordID, kContacts);
  else if (kind == kEmployees) addMember(PRE.FullName.str(), PRE.FirstName.str(), PRE.Phone.str(), PRE.Email.str(), PRE.EmployeeID, kEmployees);
  else if (kind == kVendors) addMember(APV.VendorName.str(), APV.Contact.str(), APV.Phone.str(), APV.Email.str(), APV.VendorID, kVendors);
  else addMember(ARC.CustomerName.str(), ARC.Contact.str(), ARC.Phone.str(), ARC.Email.str(), ARC.CustomerID, kCustomers);
}

// Returns null for an unknown kind, which the callers test before they open a view.
const db::File* tableOf(const std::string& kind) {
  if (kind == kContacts) return &CMMASTER;
  if (kind == kEmployees) return &PREMP;
  if (kind == kVendors) return &APVENDOR;
  if (kind == kCustomers) return &ARCUST;
  return nullptr;
}

}  // namespace

void BuildGroupQueue() {
  // Never the members of the group looked at before: the queue starts empty for every group.
  GLOGroupQue.FREE();
  // The filter comes from the group in the CMG buffer but the kind from EntityType, so both must
  // be set for the same group, and FilterQ filled, before the call.
  const std::string stored = CMG.Filter.clip();
  const std::string kind = EntityType.clip();
  if (stored.empty()) {
    // A group without a filter holds every row of its kind.
    if (const db::File* table = tableOf(kind)) {
      db::View all(*table);
      bool ok = all.open();
      while (ok && all.next()) addCurrent(kind);
    }
    return;
  }
  const RewrittenFilter f = rewriteGroupFilter(stored);
  if (!f.problem.empty()) {
    MESSAGE("Illegal Expression in Filter:||" + stored + "||" + f.problem, "ERROR", ICON::Exclamation);
    return;
  }
  const db::File* table = tableOf(kind);
  if (!table) return;
  // The filter is evaluated by the runtime's closed expression language over the table's rows
  // (the database answers what it can); nothing of it reaches SQL as text.
  PUSHBIND();
  // The rewritten {CurFP} refers to this name, so it must be bound before the filter is set. Each
  // path from here on calls POPBIND once to drop the binding again.
  BIND("CurrentFiscalPeriod", CURRENTFISCALPERIOD);
  db::View v(*table);
  std::vector<std::pair<std::string, Long>> found;
  if (!v.setFilter(f.text)) {
    const std::string why = ERROR();
    POPBIND();
    MESSAGE("Error" + std::to_string(ERRORCODE()) + ", Illegal Expression:||" + stored + "||" + f.text +
                (why.empty() ? "" : "||" + why),
            "ERROR", ICON::Exclamation);
    return;
  }
  bool ok = v.open();
  while (ok && v.next()) addCurrent(kind);
  // Code and text are taken before POPBIND and the message, so that later calls can't replace
  // them.
  const int code = ERRORCODE();
  const std::string why = ERROR();
  POPBIND();
  // Running out of rows ends the loop with RecordNotAvailable, which is the normal end. Any other
  // code means the loop broke off early, and the members added so far are dropped.
  if (ok && code == Err::RecordNotAvailable) return;
  // A row the filter could not be evaluated for: nobody is added.
  GLOGroupQue.FREE();
  MESSAGE("Error" + std::to_string(code) + ", Illegal Expression:||" + stored + "||" + f.text + "||" + why, "ERROR",
          ICON::Exclamation);
}

// Fills the queue from the stored member rows instead of a filter. The kind comes from the group's
// SourceFile, not from EntityType, and an unknown kind yields no members.
void LoadGroupMembers() {
  GLOGroupQue.FREE();
  const std::string kind = CMG.SourceFile.clip();
  const Long group = CMG.GroupID;
  // The ids are gathered first, so the walk over the member rows is finished before the records
  // are looked up.
  std::vector<Long> ids;
  db::forEach(&CMGRPMEM_Rec::KEYGROUPID, [&](CMGRPMEM_Rec& k) { k.GroupID = group; },
              [&](const CMGRPMEM_Rec& m) { return m.GroupID == group; },
              [&](const CMGRPMEM_Rec& m) { ids.push_back(m.EntityID); });
  for (Long id : ids) {
    bool found = false;
    if (kind == kContacts) {
      // The find loads the shared buffer that addCurrent reads, so the two must stay together in
      // one turn of the loop.
      found = static_cast<bool>(db::find(CMM, &CMMASTER_Rec::KEYRECORDID, [&](CMMASTER_Rec& k) { k.RecordID = id; }));
    } else if (kind == kEmployees) {
      found = static_cast<bool>(db::find(PRE, &PREMP_Rec::KEYEMPLOYEEID,
                                         [&](PREMP_Rec& k) { k.EmployeeID = static_cast<UShort>(id & 0xFFFF); }));
    } else if (kind == kVendors) {
      found = static_cast<bool>(db::find(APV, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = id; }));
    } else if (kind == kCustomers) {
      found = static_cast<bool>(db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; }));
    }
    if (found) addCurrent(kind);  // a member whose record is gone is skipped
  }
}

// ---- the contact exchange file ----------------------------------------------------------------

bool contactFileText(const std::vector<Long>& ids, std::string& text, std::string& error) {
  // Writes a contact's line followed by the lines of its activities, for the ids in the order
  // given. The result is meant for use only when true is returned, since an error can leave a part
  // of it in text.
  text.clear();
  for (Long id : ids) {
    CMMASTER_Rec c;
    const db::Read r = db::find(c, &CMMASTER_Rec::KEYRECORDID, [&](CMMASTER_Rec& k) { k.RecordID = id; });
    if (r.failed()) {
      error = r.error + " Reading CMMaster";
      return false;
    }
    // A contact deleted since it was tagged is left out without an error.
    if (!r) continue;
    text += contactLine(c) + "\r\n";
    const db::Read w = db::forEach(&CMACT_Rec::KEYCMMID, [&](CMACT_Rec& k) { k.CMMID = id; },
                                   [&](const CMACT_Rec& a) { return a.CMMID == id; },
                                   [&](const CMACT_Rec& a) { text += activityLine(a) + "\r\n"; });
    if (w.failed()) {
      error = w.error + " Reading CMAct";
      return false;
    }
  }
  return true;
}

bool ReadContactFile(const std::string& path, ExchangeFile& out, std::string& error) {
  // Cleared first, so a failed read doesn't leave the contents of an earlier file in out.
  out = ExchangeFile{};
  std::string text;
  if (!ar::readBounded(path, kMaxContactFileBytes, text, error)) return false;
  return readContactFileText(text, out, error);
}

// Adds contacts whose name is not yet known and the activities not yet stored for them. A contact
// that exists is not overwritten; it only receives the new activities. Everything is saved by the
// one commit at the end.
bool importContactFile(const ExchangeFile& file, int& newContacts, int& newActivities, std::string& error) {
  newContacts = newActivities = 0;
  db::Transaction t({CMMASTER, CMACT});
  if (!t) {
    error = ERROR();
    return false;
  }
  // Sets the error text and returns false, so a failing step can report and leave in a single
  // statement.
  auto failed = [&](const db::Read& r, const char* what) {
    error = r.error + what;
    return false;
  };
  // Each contact's activity lines, in file order, gathered in one pass over the file: a
  // contact then meets only its own lines, never the whole file again.
  std::unordered_map<std::int64_t, std::vector<const CMACT_Rec*>> activitiesOf;
  // The map points into file.lines instead of copying, which works because the file is constant
  // and outlives the map.
  for (const ExchangeLine& l : file.lines)
    if (l.kind == 'A') activitiesOf[l.contactLine].push_back(&l.activity);
  // Stands in for a contact without activity lines, so the loop below simply has nothing to do.
  static const std::vector<const CMACT_Rec*> kNone;
  for (const ExchangeContact& ec : file.contacts) {
    CMMASTER_Rec c;
    // By name, in the letter case of the company order.
    const std::string name = upper(ec.contact.Name.clip());
    db::Read r = db::first(c, &CMMASTER_Rec::KEYCOMPANY, [&](CMMASTER_Rec& k) { k.Name = ec.contact.Name; },
                           [&](const CMMASTER_Rec& m) { return upper(m.Name.clip()) == name; });
    if (r.failed()) return failed(r, " Reading CMMaster");
    if (!r) {
      c = ec.contact;
      // The number in the file belongs to the database it came from. It is cleared for the insert,
      // and the contact's number here is read from c afterwards.
      c.RecordID = 0;
      const db::Read a = db::add(c);
      if (a.failed()) return failed(a, " Inserting CMMaster");
      ++newContacts;
    }
    const Long id = c.RecordID;
    const auto own = activitiesOf.find(ec.line);
    for (const CMACT_Rec* line : own == activitiesOf.end() ? kNone : own->second) {
      const CMACT_Rec& from = *line;
      bool same = false;
      // An activity counts as present when contact, date and time agree, whatever its heading.
      // Importing the same file twice therefore adds no activity the second time.
      const db::Read there = db::forEach(&CMACT_Rec::KEYCMMID, [&](CMACT_Rec& k) {
            k.CMMID = id;
            k.Date = from.Date;
            k.Time = from.Time;
          },
          [&](const CMACT_Rec& a) { return a.CMMID == id && a.Date == from.Date && a.Time == from.Time; },
          [&](const CMACT_Rec&) { same = true; });
      if (there.failed()) return failed(there, " Reading CMAct");
      if (same) continue;
      CMACT_Rec a = from;
      a.RecordID = 0;
      // Links the activity to the contact's number in this database in place of the one from the
      // file.
      a.CMMID = id;
      const db::Read added = db::add(a);
      if (added.failed()) return failed(added, " Inserting CMAct");
      ++newActivities;
    }
  }
  if (!t.commit()) {
    error = ERROR();
    // Without the commit nothing was stored, so both counts return to zero.
    newContacts = newActivities = 0;
    return false;
  }
  return true;
}

}  // namespace crv::cm
