/*
 * Turns a saved listing format into a stream of contact records handed one at a time to a
 * callback. SeparateByJob picks the path: 2 walks a contact group, 1 a range of names, and other
 * values the whole table in KEYCOMPANY order. On each path a contact goes through the same filter,
 * the optional date test and then the user-defined field conditions, before the caller sees it.
 * The conditions are read once up front from the format's LimitID. Floating dates are not worked
 * out during the selection, so floatDates has to run on the format first when they matter.
 */
#include "contacts/listing/contactselection.h"

#include <array>
#include <set>

#include "contacts/contactdata.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::cm::listing {

namespace {

std::string upperClipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return UPPER(s);
}

// Both ends of the range count: with from 100 and to 107, day 107 passes and day 108 does not. A
// format without selected dates, or with a kind of date not named here, passes every contact.
bool meetsDate(const ARLIMITS_Rec& f, const CMMASTER_Rec& c) {
  if (f.SelectedDates != 1) return true;
  const std::string kind = f.CustomerList.clip();
  const long from = f.DateFrom, to = f.DateTo;
  const auto within = [&](long d) { return from <= d && d <= to; };
  if (kind == "First Contact Date") return within(c.FirstContact);
  if (kind == "Last Contact Date") return within(c.LastContact);
  if (kind == "Next Contact Date") return within(c.NextContact);
  if (kind != "Activity Date") return true;
  bool found = false;
  const Long id = c.RecordID;
  db::forEach(&CMACT_Rec::KEYCMMID, [id](CMACT_Rec& k) { k.CMMID = id; },
              [id](const CMACT_Rec& a) { return a.CMMID == id; },
              [&](const CMACT_Rec& a) {
                // Each activity overwrites the result, so the read has to stop at the first hit; a
                // later activity outside the range would set it back to false. A contact with no
                // activities fails the test.
                found = within(a.Date);
                return !found;
              });
  return found;
}

// The contact type that stands for the records of a group's kind ("" for contacts).
std::string contactTypeOf(const std::string& kind) {
  if (kind == kCustomers) return "C";
  if (kind == kVendors) return "V";
  if (kind == kEmployees) return "E";
  return {};
}

// A group with a blank source file counts as a group of contacts.
bool isContactKind(const std::string& kind) { return kind.empty() || kind == kContacts; }

}  // namespace

std::vector<Condition> readConditions(Long limitId) {
  std::vector<Condition> out;
  // The key is positioned on owner, limit and field name together, and the second function checks
  // the same three, which keeps out rows of other formats and other kinds of limit.
  db::forEach(&LIMLIST_Rec::KEYLIMIT,
              [limitId](LIMLIST_Rec& k) {
                k.Owner = "ARLimits";
                k.LimitID = limitId;
                k.FieldName = kConditionField;
              },
              [limitId](const LIMLIST_Rec& l) {
                return l.Owner.clip() == "ARLimits" && l.LimitID == limitId && l.FieldName.clip() == kConditionField;
              },
              [&](const LIMLIST_Rec& l) { out.push_back({l.NumericValue, l.StringValue.clip()}); });
  return out;
}

std::string userDefined(const CMMASTER_Rec& c, Long n) {
  const std::array<std::string_view, 15> fields{c.UD1.view(),  c.UD2.view(),  c.UD3.view(),  c.UD4.view(),
                                                c.UD5.view(),  c.UD6.view(),  c.UD7.view(),  c.UD8.view(),
                                                c.UD9.view(),  c.UD10.view(), c.UD11.view(), c.UD12.view(),
                                                c.UD13.view(), c.UD14.view(), c.UD15.view()};
  // The check must come before the subtraction: n = 0 would turn into a huge index once cast to an
  // unsigned type.
  if (n < 1 || n > 15) return {};
  std::string s(fields[static_cast<std::size_t>(n - 1)]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// All conditions must hold, and an empty list passes everyone. A condition with a blank value
// matches only a contact whose field is blank.
bool meetsConditions(const CMMASTER_Rec& c, const std::vector<Condition>& conditions) {
  for (const Condition& k : conditions)
    if (k.field >= 1 && k.field <= 15 && upperClipped(userDefined(c, k.field)) != upperClipped(k.value)) return false;
  return true;
}

void floatDates(ARLIMITS_Rec& f, long today) {
  if (f.SelectedDates != 1 || f.TMReceipts != 1) return;
  const auto moved = [today](std::string_view direction, long days) {
    const std::string d = upperClipped(direction);
    return d == "PLUS" ? today + days : d == "MINUS" ? today - days : today;
  };
  // With today at 1000, "Plus" and 30 give 1030, and "minus" and 7 give 993. Any other direction
  // gives 1000, whatever the day count.
  f.DateFrom = moved(f.JobFrom.view(), static_cast<long>(f.FPFrom.value().toInt64()));
  f.DateTo = moved(f.JobTo.view(), static_cast<long>(f.FPTo.value().toInt64()));
}

db::Read selectContacts(const ARLIMITS_Rec& f, Dates dates, const std::function<void(const CMMASTER_Rec&)>& each) {
  const std::vector<Condition> conditions = readConditions(f.LimitID);
  const auto passes = [&](const CMMASTER_Rec& c) {
    return (dates == Dates::Ignored || meetsDate(f, c)) && meetsConditions(c, conditions);
  };
  const auto offer = [&](const CMMASTER_Rec& c) {
    if (passes(c)) each(c);
  };

  if (f.SeparateByJob == 2) {
    CMGROUP_Rec g;
    // For a group format CustomerFrom carries the group's id, and zero means no group, so nothing
    // is handed on.
    const Long groupId = f.CustomerFrom;
    if (groupId == 0) return db::Read{};
    const db::Read found = db::find(g, &CMGROUP_Rec::KEYGROUPID, [groupId](CMGROUP_Rec& k) { k.GroupID = groupId; });
    if (!found) return found;
    const std::string kind = g.SourceFile.clip();
    const std::string type = contactTypeOf(kind);
    if (g.Type.clip() == "L") {
      std::vector<Long> members;
      const db::Read r = db::forEach(&CMGRPMEM_Rec::KEYGROUPID, [groupId](CMGRPMEM_Rec& k) { k.GroupID = groupId; },
                                     [groupId](const CMGRPMEM_Rec& m) { return m.GroupID == groupId; },
                                     [&](const CMGRPMEM_Rec& m) { members.push_back(m.EntityID); });
      if (r.failed()) return r;
      // Contacts follow the order of the member rows, and a member listed twice is handed on
      // twice.
      for (const Long id : members) {
        db::Read one;
        if (isContactKind(kind)) {
          CMMASTER_Rec c;
          one = db::find(c, &CMMASTER_Rec::KEYRECORDID, [id](CMMASTER_Rec& k) { k.RecordID = id; });
          if (one) offer(c);
        } else {
          // Members of other kinds are matched by type and entity id together, and every contact
          // found for one member is offered.
          one = db::forEach(&CMMASTER_Rec::KEYENTITYID,
                            [&](CMMASTER_Rec& k) {
                              k.Type = type;
                              k.EntityID = id;
                            },
                            [&](const CMMASTER_Rec& c) { return c.Type.clip() == type && c.EntityID == id; }, offer);
        }
        // A member whose record is gone is passed over.
        if (one.failed()) return one;
      }
      return db::Read{db::Read::Outcome::Found, 0, {}};
    }
    // A group by filter: its members as the contact manager finds them, printed in name order.
    CMG = g;
    // BuildGroupQueue takes no arguments and leaves its result in GLOGroupQue, so the group in CMG
    // and the entity type are set before the call.
    useEntityType(isContactKind(kind) ? std::string(kContacts) : kind);
    BuildGroupQueue();
    // The set drops repeated ids and makes the membership test quick while the whole contact table
    // is read.
    std::set<Long> ids;
    for (const GroupMemberEntry& m : GLOGroupQue) ids.insert(m.EntityID);
    return db::forAll(&CMMASTER_Rec::KEYCOMPANY, [&](const CMMASTER_Rec& c) {
      // Contact groups hold record ids, the others entity ids. The type is compared too, because a
      // customer and a vendor may share a number.
      const bool member = isContactKind(kind) ? ids.count(c.RecordID) != 0
                                              : c.Type.clip() == type && ids.count(c.EntityID) != 0;
      if (member) offer(c);
    });
  }

  if (f.SeparateByJob == 1) {
    // The upper end is compared as whole text without regard to case: "Baker" lets in "BAKER" but
    // not "Baker Supply", which sorts after it.
    const std::string last = upperClipped(f.NameTo.view());
    return db::forEach(&CMMASTER_Rec::KEYCOMPANY, [&](CMMASTER_Rec& k) { k.Name = f.NameFrom; },
                       [&](const CMMASTER_Rec& c) { return upperClipped(c.Name.view()) <= last; }, offer);
  }
  return db::forAll(&CMMASTER_Rec::KEYCOMPANY, offer);
}

}  // namespace crv::cm::listing
