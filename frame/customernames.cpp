/*
 * Turns what is typed for a customer into a customer id, and maintains the list of names in
 * MOD.CustomerNames. readTypedCustomer calls resolveCustomer, which tells a number from a name and
 * passes names to customersByName, a prefix read of ARCUST in name order. The list functions share
 * the list's one buffer, so a row is fetched with GET before it is changed or deleted. Rows count
 * from 1, and 0 stands for no row or no customer.
 */
#include "frame/customernames.h"

#include <cstdlib>
#include <limits>

#include "frame/module.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

bool startsWith(const std::string& name, const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

// Digits, blanks between or around them, at least one digit.
bool numberTyped(std::string_view s) {
  bool any = false;
  for (char c : s) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return false;
    any = true;
  }
  return any;
}

// The number typed; one no customer id can hold gives 0, which names nobody.
Long typedNumber(std::string_view s) {
  std::string digits;
  for (char c : s)
    if (c != ' ') digits += c;
  // A number too long even for strtoull comes back as the largest value of its type, so it fails
  // the range test as well and gives 0.
  const unsigned long long n = std::strtoull(digits.c_str(), nullptr, 10);
  return n > static_cast<unsigned long long>(std::numeric_limits<Long>::max()) ? 0 : static_cast<Long>(n);
}

// The reads here are on buffers of their own, so the forms' ARC buffer is left alone; a
// database that fails is said, never shown as a list without the customer.
void sayReadFailed(const db::Read& r) {
  if (r.failed()) ui::MESSAGE(r.error + " Reading ARCust");
}

}  // namespace

void fillCustomerNameList(bool onlyWhenEmpty) {
  auto& names = *MOD.CustomerNames;
  if (onlyWhenEmpty && names.RECORDS() > 0) return;
  names.FREE();
  sayReadFailed(db::forAll(&ARCUST_Rec::KEYCUSTOMERNAME, [&](const ARCUST_Rec& c) {
    if (c.Active != 1 || c.CustomerName.blank()) return;
    names.buffer().CustomerName = c.CustomerName;
    names.buffer().CustomerID = c.CustomerID;
    names.ADD();
  }));
}

int keepCustomerNameListed(Long id, std::string_view name) {
  auto& names = *MOD.CustomerNames;
  int at = 0;
  for (int i = 1; i <= names.RECORDS() && !at; ++i)
    if (names.entry(i).CustomerID == id) at = i;
  if (at) {
    names.GET(at);
    if (names.buffer().CustomerName == name) return at;
    names.buffer().CustomerName = name;
    names.PUT();
  } else {
    names.buffer().CustomerName = name;
    names.buffer().CustomerID = id;
    names.ADD();
  }
  names.SORT(nocase(&CustomerNameEntry::CustomerName));
  // Sorting may have moved the entry, so its row is looked up again, by id because two customers
  // can share a name.
  for (int i = 1; i <= names.RECORDS(); ++i)
    if (names.entry(i).CustomerID == id) return i;
  return 0;
}

Long customerOfNameRow(int row) {
  const auto& names = *MOD.CustomerNames;
  return row >= 1 && row <= names.RECORDS() ? names.entry(row).CustomerID : 0;
}

void followCustomerInNameList(Long id, std::string_view name, bool belongs) {
  auto& names = *MOD.CustomerNames;
  if (names.RECORDS() == 0) return;
  if (belongs) {
    keepCustomerNameListed(id, name);
    return;
  }
  for (int i = 1; i <= names.RECORDS(); ++i) {
    if (names.entry(i).CustomerID != id) continue;
    names.GET(i);
    names.DELETE();
    return;
  }
}

CustomerNameMatch customersByName(std::string_view typed, bool activeOnly) {
  CustomerNameMatch m;
  const std::string text = CLIP(typed);
  if (text.empty()) return m;
  const std::string prefix = UPPER(text);
  // Starts at the typed text in the name key and ends at the first name without the prefix;
  // inactive customers left out do not end it. "smi" over Smith and SMITHSON gives count 2, with
  // Smith as the first.
  sayReadFailed(db::forEach(
      &ARCUST_Rec::KEYCUSTOMERNAME, [&](ARCUST_Rec& k) { k.CustomerName = text; },
      [&](const ARCUST_Rec& c) { return startsWith(UPPER(c.CustomerName.clip()), prefix); },
      [&](const ARCUST_Rec& c) {
        if (activeOnly && c.Active != 1) return;
        if (++m.count == 1) {
          m.first = c.CustomerID;
          m.name = c.CustomerName.clip();
        }
      }));
  return m;
}

TypedCustomer resolveCustomer(std::string_view typed, bool activeOnly) {
  TypedCustomer t;
  const std::string text = CLIP(typed);
  if (text.empty()) return t;
  // Digits are settled before names and without a database read: "12 34" is customer 1234 whether
  // or not that customer exists, and a name made only of digits cannot be found by typing it.
  if (numberTyped(text)) {
    t.kind = TypedCustomer::Kind::Number;
    t.id = typedNumber(text);
    return t;
  }
  const CustomerNameMatch m = customersByName(text, activeOnly);
  if (m.count == 0) {
    t.kind = TypedCustomer::Kind::Nobody;
    return t;
  }
  t.kind = m.count == 1 ? TypedCustomer::Kind::One : TypedCustomer::Kind::Several;
  t.id = m.first;
  t.name = m.name;
  return t;
}

bool readTypedCustomer(Str<10>& entered, Str<50>& name, bool activeOnly, std::string_view nameList, bool onNameList,
                       Long& id) {
  const TypedCustomer t = resolveCustomer(entered.view(), activeOnly);
  switch (t.kind) {
    case TypedCustomer::Kind::Nothing:
      return false;
    case TypedCustomer::Kind::Number:
    case TypedCustomer::Kind::Nobody:
      // Nobody still carries the default id 0, so both kinds can hand over t.id.
      id = t.id;
      return true;
    case TypedCustomer::Kind::One:
    case TypedCustomer::Kind::Several:
      break;
  }
  id = t.id;
  // The entry now holds the number, so nameListPending finds it equal to the id and reports
  // nothing outstanding.
  entered = std::to_string(t.id);
  name = t.name;
  if (t.kind == TypedCustomer::Kind::One) return true;
  // The first so named is read, so what the form shows of the customer (its address, its
  // phone) is the one whose name it shows until another is picked.
  CLEAR(ARC);
  sayReadFailed(db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = t.id; }));
  ui::DISPLAY();
  if (!onNameList) ui::SELECT(nameList);
  // The key press is meant for the name list, so the list must have the focus before it is sent.
  ui::PRESSKEY(ui::KEY::Down);
  return false;
}

bool nameListPending(std::string_view typed, Long id) {
  const std::string text = CLIP(LEFT(typed));
  if (text.empty()) return false;
  // For id 12 the entries "12" and "0012" are settled, while "13" and "Smith" are pending.
  if (id == 0 || !numberTyped(text)) return true;
  return typedNumber(text) != id;
}

std::string customerNumberRefusal(std::string_view entry, std::string_view digits) {
  const std::size_t from = std::min(digits.find_first_not_of('0'), digits.size());
  const std::string_view significant = digits.substr(from);
  const std::string most = std::to_string(std::numeric_limits<Long>::max());
  // With leading zeros gone, fewer digits means a smaller number, and at equal length text order
  // is number order, so no conversion that could overflow is needed. All zeros leave an empty
  // text, which is accepted.
  if (significant.size() < most.size() || (significant.size() == most.size() && significant <= most)) return {};
  return '"' + std::string(entry) + "\" is too large for this field: enter a value up to " + most + ".";
}

}  // namespace crv::ar
