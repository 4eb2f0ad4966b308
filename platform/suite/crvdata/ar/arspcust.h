/*
 * Declares the customer side of the statement work data: one wide row gathers address, terms,
 * aging, ship-to and total fields. Rows of different users share the table and are told apart by
 * UserID, so code that reads or clears it must stay within one user's rows. ARSPINV carries the
 * matching lines, joined on UserID and CustomerID together. The ship-to fields have the same
 * widths as those in ARSHIPTO, so an address copied from there fits whole.
 */
#pragma once
// The ARSPCust table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Per-user statement work file.
#define ARSPCUST_FIELDS(F, FA)         \
  F(RecordID, LONG)                    \
  F(CustomerID, LONG)                  \
  F(OneTimeCustomer, BYTE)             \
  F(CustomerName, STRING, 50)          \
  F(Address, STRING, 50)               \
  F(Address2, STRING, 50)              \
  F(City, STRING, 30)                  \
  F(State, STRING, 2)                  \
  F(Zip, STRING, 10)                   \
  F(Phone, STRING, 20)                 \
  F(Fax, STRING, 20)                   \
  F(Email, STRING, 60)                 \
  F(WebSite, STRING, 40)               \
  F(Contact, STRING, 40)               \
  F(Type, STRING, 1)                   \
  F(Active, BYTE)                      \
  F(CurrentBalance, DECIMAL, 15, 2)    \
  F(AmountLastPayment, DECIMAL, 15, 2) \
  F(DateLastPayment, DATE)             \
  F(DueTerms, STRING, 20)              \
  F(DueType, STRING, 1)                \
  F(DueDays, DECIMAL, 3, 0)            \
  F(DiscountTerms, STRING, 20)         \
  F(DiscountType, STRING, 1)           \
  F(DiscountDays, DECIMAL, 3, 0)       \
  F(DiscountRate, DECIMAL, 5, 2)       \
  F(FinanceCharge, DECIMAL, 5, 2)      \
  F(CreditLimit, DECIMAL, 15, 2)       \
  F(QualifierField, STRING, 10)        \
  F(PriceLevel, DECIMAL, 1, 0)         \
  F(Comment1, STRING, 30)              \
  F(Comment2, STRING, 30)              \
  F(Aging0, DECIMAL, 15, 2)            \
  F(Aging1, DECIMAL, 15, 2)            \
  F(Aging2, DECIMAL, 15, 2)            \
  F(Aging3, DECIMAL, 15, 2)            \
  F(Aging4, DECIMAL, 15, 2)            \
  F(Aging5, DECIMAL, 15, 2)            \
  F(UD1, STRING, 40)                   \
  F(UD2, STRING, 40)                   \
  F(UD3, STRING, 40)                   \
  F(UD4, STRING, 40)                   \
  F(UD5, STRING, 40)                   \
  F(UD6, STRING, 40)                   \
  F(UD7, STRING, 40)                   \
  F(UD8, STRING, 40)                   \
  F(UD9, STRING, 40)                   \
  F(UD10, STRING, 40)                  \
  F(ShipToName, STRING, 40)            \
  F(ShipToAddress1, STRING, 40)        \
  F(ShipToAddress2, STRING, 40)        \
  F(ShipToCity, STRING, 25)            \
  F(ShipToState, STRING, 2)            \
  F(ShipToZip, STRING, 10)             \
  F(TaxCode, STRING, 10)               \
  F(UserID, STRING, 3)                 \
  F(AddressLine1, STRING, 50)          \
  F(AddressLine2, STRING, 50)          \
  F(AddressLine3, STRING, 50)          \
  F(InvoiceTotal, DECIMAL, 15, 2)      \
  F(ReceiptTotal, DECIMAL, 15, 2)      \
  F(GrandTotal, DECIMAL, 15, 2)        \
  F(Aging1Desc, STRING, 20)            \
  F(Aging2Desc, STRING, 20)            \
  F(Aging3Desc, STRING, 20)            \
  F(Aging4Desc, STRING, 20)            \
  F(Retention, DECIMAL, 15, 2)
// UserID leads KEYUSERCUSTOMER, so one user's rows lie together and can be walked without meeting
// another's. RecordID comes last so that two rows with the same user and customer still have a
// definite order.
#define ARSPCUST_KEYS(K)                                  \
  K(KEYRECORDID, "+RecordID", "primary autoinc")          \
  K(KEYUSERCUSTOMER, "+UserID,+CustomerID,+RecordID", "")
// There are six aging amounts, Aging0 to Aging5, but description fields only for Aging1 to Aging4.
CRV_DECLARE_TABLE(ARSPCUST, ARSC)

}  // namespace crv
