#pragma once
// Which contacts a saved contact listing format selects, and in which order: all of them or
// a range of names in name order, or the members of a contact group (a group picked by hand
// in its members' order, a group by filter in name order); then the format's date condition
// and its conditions on the contacts' user-defined fields. The contact listing and the
// contact labels both print what this hands them.
//
//   selectContacts(format, Dates::Tested, [&](const CMMASTER_Rec& c) { … print c … });
//
// A group of customers, vendors or employees selects the contacts that stand for its members
// (the contacts made from those records), so such a group prints the people it names.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/rows.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cm/cmmaster.h"

namespace crv::cm::listing {

// The field-name text of a format's conditions on the contacts' user-defined fields.
inline constexpr const char* kConditionField = "CMMasterUD";

// One condition: user-defined field `field` (1 to 15) equals `value`, in any capitalisation,
// trailing blanks ignored. Conditions on other field numbers are kept (the listing names
// them) and pass every contact.
struct Condition {
  Long field = 0;
  std::string value;
};
std::vector<Condition> readConditions(Long limitId);
bool meetsConditions(const CMMASTER_Rec& c, const std::vector<Condition>& conditions);

// The contact's user-defined field n (1 to 15), clipped; empty for any other n.
std::string userDefined(const CMMASTER_Rec& c, Long n);

// A floating date range counted from `today`: the From and To ends moved by their day counts
// ("Plus" after, "Minus" before, anything else today). A fixed range is left alone.
void floatDates(ARLIMITS_Rec& f, long today);

// Whether the date condition of the format is tested (the listing) or not (the labels).
enum class Dates : std::uint8_t { Tested, Ignored };

// Hands every contact the format selects to `each`, in the format's order. A failed read is
// answered as a failed Read (what was handed on before it stays handed on).
db::Read selectContacts(const ARLIMITS_Rec& f, Dates dates, const std::function<void(const CMMASTER_Rec&)>& each);

}  // namespace crv::cm::listing
