/*
 * Lays out the customer row: identity and address, tax rates, due and discount terms, balances and
 * a ship-to address. ARINV and ARINVB carry a CustomerID of the same LONG type, and they hold
 * their own copies of the ship-to, terms and tax columns. The column and key lists come first
 * because the declaration at the end is built from them.
 */
#pragma once
// The ARCust table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The ship-to columns are wider here than on an invoice: ShipToName takes 40 characters against 30
// in ARINV and ARINVB, and ShipToCity 25 against 20, so a 35-character name does not fit the
// invoice's column. Money columns have 15 digits with 2 after the point, up to
// 9,999,999,999,999.99, while DueDays stops at 999. UD11 to UD15 do not follow UD10 directly, so
// the fifteen can't be walked as one run of positions.
#define ARCUST_FIELDS(F, FA)              \
  F(CustomerID, LONG)                     \
  F(ExternalID, STRING, 20)               \
  F(OneTimeCustomer, BYTE)                \
  F(CustomerName, STRING, 50)             \
  F(Address, STRING, 50)                  \
  F(Address2, STRING, 50)                 \
  F(City, STRING, 30)                     \
  F(State, STRING, 2)                     \
  F(Zip, STRING, 10)                      \
  F(Phone, STRING, 20)                    \
  F(Fax, STRING, 20)                      \
  F(Email, STRING, 60)                    \
  F(WebSite, STRING, 40)                  \
  F(Contact, STRING, 40)                  \
  F(Type, STRING, 1)                      \
  F(Active, BYTE)                         \
  F(TaxRate, REAL)                        \
  F(TaxRate2, REAL)                       \
  F(TaxRate3, REAL)                       \
  F(TaxDesc, STRING, 25)                  \
  F(TaxDesc2, STRING, 25)                 \
  F(TaxDesc3, STRING, 25)                 \
  F(CurrentBalance, DECIMAL, 15, 2)       \
  F(AmountLastPayment, DECIMAL, 15, 2)    \
  F(DateLastPayment, DATE)                \
  F(DueTerms, STRING, 20)                 \
  F(DueType, STRING, 1)                   \
  F(DueDays, DECIMAL, 3, 0)               \
  F(DiscountTerms, STRING, 20)            \
  F(DiscountType, STRING, 1)              \
  F(DiscountDays, DECIMAL, 3, 0)          \
  F(DiscountRate, DECIMAL, 5, 2)          \
  F(FinanceCharge, DECIMAL, 5, 2)         \
  F(CreditLimit, DECIMAL, 15, 2)          \
  F(QualifierField, STRING, 10)           \
  F(PriceLevel, BYTE)                     \
  F(Comment1, STRING, 30)                 \
  F(Comment2, STRING, 30)                 \
  F(Aging0, BYTE)                         \
  F(Aging1, BYTE)                         \
  F(Aging2, BYTE)                         \
  F(Aging3, BYTE)                         \
  F(Aging4, BYTE)                         \
  F(Aging5, BYTE)                         \
  F(UD1, STRING, 40)                      \
  F(UD2, STRING, 40)                      \
  F(UD3, STRING, 40)                      \
  F(UD4, STRING, 40)                      \
  F(UD5, STRING, 40)                      \
  F(UD6, STRING, 40)                      \
  F(UD7, STRING, 40)                      \
  F(UD8, STRING, 40)                      \
  F(UD9, STRING, 40)                      \
  F(UD10, STRING, 40)                     \
  F(ShipToName, STRING, 40)               \
  F(ShipToAddress1, STRING, 40)           \
  F(ShipToAddress2, STRING, 40)           \
  F(ShipToCity, STRING, 25)               \
  F(ShipToState, STRING, 2)               \
  F(ShipToZip, STRING, 10)                \
  F(TaxCode, STRING, 10)                  \
  F(CurrentFinanceCharge, DECIMAL, 15, 2) \
  F(NonTaxPermit, STRING, 20)             \
  F(NonTaxPermitExpires, DATE)            \
  F(YTDSales, DECIMAL, 15, 2)             \
  F(PYSales, DECIMAL, 15, 2)              \
  F(UD11, STRING, 40)                     \
  F(UD12, STRING, 40)                     \
  F(UD13, STRING, 40)                     \
  F(UD14, STRING, 40)                     \
  F(UD15, STRING, 40)                     \
  F(Extension, STRING, 6)                 \
  F(EmailStatement, BYTE)                 \
  F(CreditHold, BYTE)                     \
  F(PrintStatements, BYTE)                \
  F(MailingList, BYTE)                    \
  F(IncomeAccount, STRING, 12)            \
  F(ARAccount, STRING, 12)                \
  F(SalesRep, STRING, 50)                 \
  F(Province, STRING, 30)                 \
  F(Country, STRING, 30)
// Names may repeat, so CustomerID closes the name key and gives equal names a fixed order. With
// nocase, "Smith" with id 9 and "SMITH" with id 4 count as the same name, and id 4 comes first.
#define ARCUST_KEYS(K)                                      \
  K(KEYCUSTOMERID, "+CustomerID", "primary autoinc")        \
  K(KEYCUSTOMERNAME, "+CustomerName,+CustomerID", "nocase")
CRV_DECLARE_TABLE(ARCUST, ARC)

}  // namespace crv
