#pragma once
// The customer search window's list as the database reads it: its filter, the fields it
// shows and the rows of its page. These go into the text of the statement the window's
// first search runs, so the window sets its list up from here and the session's warm-up
// runs the same statement ahead from here (db::SearchShape): a change to the one is a change
// to the other.
//
//   BRW1.SetFilter(kCustomerSearchFilter);                    // the window, with its flags bound
//   const db::SearchShape shape = customerSearchShape(1, 1);  // the warm-up
//   db::warmSearch(ARCUST, ARC.KEYCUSTOMERNAME, stop, nullptr, true, &progress, &shape);
#include <algorithm>
#include <vector>

#include "platform/db/searchwarm.h"
#include "platform/runtime/types.h"
#include "platform/runtime/value.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::ar {

// The customers the window lists: never the row of customer 0, the active ones and the
// inactive ones as its two flags (bound by these names) ask.
inline constexpr const char* kCustomerSearchFilter =
    "ARC:CustomerID <> 0 AND ((SearchShowActive=1 AND ARC:Active=1) OR (SearchShowInactive=1 AND ARC:Active<>1))";
inline constexpr const char* kCustomerSearchActiveName = "SearchShowActive";
inline constexpr const char* kCustomerSearchInactiveName = "SearchShowInactive";

// The window's height, and its list's: the list fills the window but for the search line
// above it and the buttons below.
inline int customerSearchHeight() { return OPENMAX == 1 && MAXHEIGHT > 0 ? static_cast<int>(MAXHEIGHT) : 220; }
inline constexpr int kCustomerSearchListTop = 24;
inline int customerSearchListHeight() { return customerSearchHeight() - 2 * kCustomerSearchListTop; }
// The rows the list shows: its lines of the list's own height under its one header line.
inline int customerSearchRows() {
  constexpr int kLine = 10;
  return std::max(1, (customerSearchListHeight() - kLine) / kLine);
}

// The fields the list reads: its number and name columns and what its address column is
// made of, in the order the list names them.
inline std::vector<db::FieldName> customerSearchListed() {
  return {ARC.CustomerID, ARC.CustomerName, ARC.Address, ARC.Address2, ARC.City, ARC.State, ARC.Zip};
}

// The window's list with the flags it is opened with, for the warm-up.
inline db::SearchShape customerSearchShape(Byte active, Byte inactive) {
  db::SearchShape shape;
  shape.filter = kCustomerSearchFilter;
  shape.names = {{kCustomerSearchActiveName, Value(static_cast<int>(active))},
                 {kCustomerSearchInactiveName, Value(static_cast<int>(inactive))}};
  shape.listed = customerSearchListed();
  shape.rows = customerSearchRows();
  return shape;
}

}  // namespace crv::ar
