#pragma once
// The module's list of customer names (MOD.CustomerNames) and the customer entry of the
// forms that offer it beside a typed customer number or name: the trade invoice, the
// billing, the receipt forms; the customer form keeps the list in step with what it saves.
//
// The list holds the active customers that have a name, in upper-case name order. Whoever
// needs it first fills it; a customer a form takes is added to it (or its name refreshed),
// so the drop list shows it even when it is inactive.
//
// The customer entry takes a number or the start of a name:
//
//   const TypedCustomer t = resolveCustomer(EnteredCustomer.str(), true);   // entry accepted
//   if (nameListPending(EnteredCustomer.str(), ARIB.CustomerID)) …         // name list selected
#include <string>
#include <string_view>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// Fills MOD.CustomerNames from ARCUST (active, with a name, in name order); `onlyWhenEmpty`
// leaves a filled list as it is, otherwise it is read afresh. The ARCUST buffer is untouched.
void fillCustomerNameList(bool onlyWhenEmpty);

// The customer gets its entry in MOD.CustomerNames, or its name there follows a change; the
// list stays in name order. Answers the customer's row.
int keepCustomerNameListed(Long id, std::string_view name);

// The customer of row `row` of the list (a drop list's choice); 0 for no such row.
Long customerOfNameRow(int row);

// The customer form's save or delete: a list that has been filled follows the customer, which
// stays listed only while it `belongs` (active, with a name, not deleted). An empty list stays
// empty: the forms that use it fill it themselves.
void followCustomerInNameList(Long id, std::string_view name, bool belongs);

// The customers whose names start with `typed` (upper case against upper case), read in name
// order: how many, and the first of them. `activeOnly` leaves inactive customers out.
struct CustomerNameMatch {
  int count = 0;
  Long first = 0;
  std::string name;
};
CustomerNameMatch customersByName(std::string_view typed, bool activeOnly);

// What the text of a customer entry names.
struct TypedCustomer {
  enum class Kind : unsigned char {
    Nothing,  // nothing typed
    Number,   // digits (and blanks): `id` is that number
    Nobody,   // no customer's name starts so: `id` is 0, so only the look-up can name one
    One,      // one customer so named: `id`, `name`
    Several,  // several: the first of them in `id`, `name`
  };
  Kind kind = Kind::Nothing;
  Long id = 0;
  std::string name;
};
TypedCustomer resolveCustomer(std::string_view typed, bool activeOnly);

// The text of a form's customer entry acted on. True: `id` is the customer to take — the
// number typed, the one customer so named, or 0 for a text that names nobody, so that only the
// look-up can name one. Several customers so named: `id` is the first, shown in the entry and
// in the name list `nameList`, which drops down for the choice (taking the focus first unless
// `onNameList`), and read into the ARC buffer for the form to show; false. Nothing typed:
// false, `id` untouched.
bool readTypedCustomer(Str<10>& entered, Str<50>& name, bool activeOnly, std::string_view nameList, bool onNameList,
                       Long& id);

// Why a customer entry read as the number `digits` is refused: more than any customer number
// holds, so that no cut number can pick another customer ("" when it is taken). Shown under
// the field, as a number out of range is.
std::string customerNumberRefusal(std::string_view entry, std::string_view digits);

// The name list got the focus while the customer entry holds text the form has not taken:
// text that differs from the customer's number, or any text while there is no customer.
bool nameListPending(std::string_view typed, Long id);

}  // namespace crv::ar
