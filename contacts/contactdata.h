#pragma once
// The contact manager's shared data and rules: the module-level hand-off fields, the contact
// person's name parts, the copy of a customer, vendor or employee into its contact, the field
// catalogue of each kind of people, group members (by filter or by hand) and the contact
// exchange file. The windows of contacts/ use these; nothing here opens a window except the
// messages a routine shows for its own failures.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contactfile.h"
#include "platform/db/rows.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmmaster.h"

namespace crv::cm {

// ---- module-level hand-off fields (process-wide, set by the caller just before a call) ----
inline Str<1> NewContactType;     // "N", "C", "V", "E"; "X" from the caller: nothing chosen
inline Long NewEntityID = 0;      // the customer, vendor or employee picked
inline Long FoundContactID = 0;   // the contact chosen in the contact search; 0 for none
inline Byte RefreshContacts = 0;  // 1: the contacts window refreshes itself
inline Str<10> EntityType;        // the kind whose field catalogue is wanted

// The entity-type texts of the four kinds of people, and the kind's word on the group form.
inline constexpr const char* kContacts = "CMMaster";
inline constexpr const char* kEmployees = "PREmp";
inline constexpr const char* kCustomers = "ARCust";
inline constexpr const char* kVendors = "APVendor";
// The templates' source word of a kind ("Contacts" for "CMMaster", …), and back; anything
// else is answered unchanged.
std::string sourceWordOf(std::string_view entityType);
std::string entityTypeOf(std::string_view sourceWord);

// ---- the contact person's name ----------------------------------------------------------
// First, middle initial with a full stop, last; leading blanks removed, cut to 40.
std::string composeContactName(std::string_view first, std::string_view middle, std::string_view last);
// The contact's CMM:Contact from its three parts.
void composeContact(CMMASTER_Rec& c);
// A full name into the contact's three parts (first word, initial of the second, last word).
void splitContact(CMMASTER_Rec& c, std::string_view name);

// ---- the mirrored record ---------------------------------------------------------------
// Reads the customer, vendor or employee a contact of type C, V or E mirrors into its own
// buffer (ARC, APV, PRE); false when the contact mirrors nothing or the record is gone.
bool readMirrored(const CMMASTER_Rec& c);
// Copies the mirrored record (in its buffer) into the contact: the name, address, phones,
// e-mail and web site; a blank contact person is filled from the record's.
void copyFromMirrored(CMMASTER_Rec& c, bool fillContactPerson);
// Whether the user may change records of the contact's kind (own contacts always).
bool mayChangeMirrored(const CMMASTER_Rec& c);
// The mirrored fields the user changed between `before` and `after`, written to the mirrored
// record (read afresh, so other fields another user changed stay); false with the message
// text in `error` when the write failed. Writes nothing when nothing mirrored changed.
bool writeBackMirrored(const CMMASTER_Rec& before, const CMMASTER_Rec& after, std::string& error);

// ---- whole-contact work ---------------------------------------------------------------
// Removes the notes of an owner ("CMMaster", "CMGroup") and its id, in the caller's
// transaction when there is one.
db::Read deleteNotes(std::string_view owner, Long id);
// Deletes a contact and then its notes, all or nothing; false with `error` when not.
bool deleteContact(Long id, std::string& error);
// Deletes a group, its member rows and then its notes, all or nothing.
bool deleteGroup(Long id, std::string& error);
// Creates a contact for every customer ('C'), vendor ('V') or employee ('E') that has none
// and (customers only) brings the existing customer contacts in line; all or nothing.
bool createMirroredContacts(char kind, int& added, std::string& error);

// ---- the field catalogue -----------------------------------------------------------------
struct CatalogueRow {
  Str<30> Name;      // FQNAME: the label the user sees
  Str<30> RealName;  // FQREALNAME: the field it stands for
};
inline std::vector<CatalogueRow> FilterQ;
inline std::vector<CatalogueRow> MergeQ;
// Rebuilds FilterQ and MergeQ for EntityType (may add the kind's USERDEF row).
void FillEntityFieldQueues();
// The refresh rule: sets EntityType from a source word or text and rebuilds the catalogue
// when it belongs to another kind.
void useEntityType(std::string_view entityType);

// ---- groups --------------------------------------------------------------------------------
inline constexpr std::size_t kFilterLimit = 512;
// The stored filter rewritten into the expression language; empty with `problem` set when
// it cannot be (labels replaced through FilterQ, placeholders, "contains", LEN, MID, LIST).
struct RewrittenFilter {
  std::string text;
  std::string problem;
};
RewrittenFilter rewriteGroupFilter(std::string_view stored);
// The members of the group in the CMGROUP buffer by its filter, into GLOGroupQue (EntityType
// and FilterQ describe its kind); a blank filter takes every row of the kind. A filter that
// cannot be used, or a row the filter cannot be evaluated for, adds nobody and is reported.
void BuildGroupQueue();
// The hand-picked members of the group in the CMGROUP buffer, into GLOGroupQue: each member
// row read from its kind's table; a member whose record is gone is skipped.
void LoadGroupMembers();

// ---- the contact exchange file -----------------------------------------------------------
// The file's lines are written and read in contactfile.h.
// The file's text for the contacts (by record id, in the order given) and their activities;
// false with `error` when they could not be read. Ids of contacts that are gone are skipped.
bool contactFileText(const std::vector<Long>& ids, std::string& text, std::string& error);
// Reads a file (an upload) of at most kMaxContactFileBytes, its size checked before it is
// read, and of at most kMaxContactFileLines lines; false with `error` when it cannot be read.
bool ReadContactFile(const std::string& path, ExchangeFile& out, std::string& error);
// Adds the file's contacts that are not there by name, and each contact's activities it
// lacks (by date and time), in one transaction; false with `error` (nothing added) on a
// failure.
bool importContactFile(const ExchangeFile& file, int& newContacts, int& newActivities, std::string& error);

}  // namespace crv::cm
