#pragma once
// The customer form's change note: the copy of the customer taken when the form opens for a
// change, and the note text that lists, line by line, what the user changed since.
#include <array>
#include <string>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arcust.h"

namespace crv::ar {

// The fields the change note compares, in the widths the note keeps them.
struct CustomerChangeCopy {
  Str<50> CustomerName;
  Str<50> Address;
  Str<50> Address2;
  Str<30> City;
  Str<2> State;
  Str<10> Zip;
  Str<20> Phone;
  Str<20> Fax;
  Str<60> Email;
  Str<40> WebSite;
  Str<40> Contact;
  Byte Active = 0;
  Byte CreditHold = 0;
  Byte PrintStatements = 0;
  Byte MailingList = 0;
  Str<20> NonTaxPermit;
  Date NonTaxPermitExpires;
  Str<1> Type;
  Str<10> TaxCode;
  Real TaxRate = 0;
  Dec<5, 2> FinanceCharge;
  Dec<15, 2> CreditLimit;
  Byte PriceLevel = 0;
  Str<20> DueTerms;
  Byte DueDays = 0;
  Str<1> DueType;
  Str<20> DiscountTerms;
  Str<1> DiscountType;
  Byte DiscountDays = 0;
  Dec<5, 2> DiscountRate;
  std::array<Str<40>, 10> UD;
};

CustomerChangeCopy takeCustomerChangeCopy(const ARCUST_Rec& customer);

// The note describing what differs between the copy and the customer now, and how many
// fields differ (0: no note). `labels` are the user-defined fields' labels 1 to 10. The text
// is the header line and one line per change, each ending in CR LF, at most 1000 characters.
struct CustomerChangeNote {
  int changes = 0;
  std::string text;
};
CustomerChangeNote describeCustomerChanges(const CustomerChangeCopy& before, const ARCUST_Rec& now,
                                           const std::array<std::string, 10>& labels);

}  // namespace crv::ar
