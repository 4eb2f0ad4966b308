#pragma once
// The customer search: finds customers by any part of their name or address and hands the
// one the user picks back to the customer list.
//
//   SearchCustomerID = 0;
//   SearchShowActive = ShowActive;  SearchShowInactive = ShowInactive;
//   SearchARCust();
//   if (SearchCustomerID != 0) …   // the chosen customer's id
#include "platform/runtime/types.h"

namespace crv::ar {

// The hand-off between the customer list and the search: process-wide, set by the list
// just before the call and read just after it.
inline Byte SearchShowActive = 0;    // the list's "Show Active Customers"
inline Byte SearchShowInactive = 0;  // the list's "Show Inactive Customers"
inline Long SearchCustomerID = 0;    // the customer chosen; 0 for none

void SearchARCust();

}  // namespace crv::ar
