/*
 * Declares the vendor table from a field list and a key list: address and contact data, payment
 * terms, default accounts and a run of general text fields.
 */
#pragma once
// The APVendor table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// UD1 to UD15 are separate fields, so a change of their width has to be made on each.
// RetentionPercent, with 5 digits of which 2 are decimals, holds at most 999.99.
#define APVENDOR_FIELDS(F, FA)   \
  F(VendorID, LONG)              \
  F(VendorName, STRING, 50)      \
  F(Address, STRING, 50)         \
  F(Address2, STRING, 50)        \
  F(City, STRING, 30)            \
  F(State, STRING, 2)            \
  F(Zip, STRING, 10)             \
  F(Phone, STRING, 20)           \
  F(Fax, STRING, 20)             \
  F(Email, STRING, 60)           \
  F(WebSite, STRING, 40)         \
  F(Contact, STRING, 40)         \
  F(Active, BYTE)                \
  F(DueType, STRING, 1)          \
  F(DueDays, SHORT)              \
  F(Subcontractor, BYTE)         \
  F(DefaultAccount1, STRING, 12) \
  F(DefaultAccount2, STRING, 12) \
  F(UD1, STRING, 40)             \
  F(UD2, STRING, 40)             \
  F(UD3, STRING, 40)             \
  F(UD4, STRING, 40)             \
  F(UD5, STRING, 40)             \
  F(UD6, STRING, 40)             \
  F(UD7, STRING, 40)             \
  F(UD8, STRING, 40)             \
  F(UD9, STRING, 40)             \
  F(UD10, STRING, 40)            \
  F(UD11, STRING, 40)            \
  F(UD12, STRING, 40)            \
  F(UD13, STRING, 40)            \
  F(UD14, STRING, 40)            \
  F(UD15, STRING, 40)            \
  F(RetentionPercent, DECIMAL, 5, 2) \
  F(InvoiceFlag, BYTE)
// With nocase, "Smith" and "SMITH" sort as the same name; the VendorID behind it then sets their
// order.
#define APVENDOR_KEYS(K)                              \
  K(KEYVENDORID, "+VendorID", "primary autoinc")      \
  K(KEYVENDORNAME, "+VendorName,+VendorID", "nocase")
CRV_DECLARE_TABLE(APVENDOR, APV)

}  // namespace crv
