// The change note's lines: which fields count, how each change reads, the header and the cut.
#include "customers/updatearcust_changelog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arcust.h"

namespace {

using namespace crv;
using namespace crv::ar;

// The starting record for the tests. Fields filled here can be shown as changed or removed, while
// those left blank, such as WebSite and NonTaxPermitExpires, serve the cases where a value is
// added. Giving one of the filled fields a new default also means changing the expected lines that
// quote its old value.
ARCUST_Rec baseCustomer() {
  ARCUST_Rec c{};
  c.CustomerName = "Acme Ltd";
  c.City = "Springfield";
  c.Fax = "555-1111";
  c.NonTaxPermit = "A1";
  c.Active = 1;
  c.Type = "O";
  c.TaxRate = 6.5;
  c.PriceLevel = 1;
  c.DueType = "N";
  c.DueDays = 30;
  c.DiscountType = "N";
  c.UD1 = "East";
  return c;
}

// Labels go by position: the first belongs to UD1, which is why a change to that field reads as
// "Region".
const std::array<std::string, 10> kLabels = {"Region", "Label 2", "", "", "", "", "", "", "", ""};

TEST(CustomerChangeNote, EachFieldReadsAsItsOwnLine) {
  struct Case {
    const char* what;
    std::function<void(ARCUST_Rec&)> change;
    std::string line;
  } cases[] = {
      {"text changed", [](ARCUST_Rec& c) { c.City = "Shelbyville"; },
       "> City changed from 'Springfield' to 'Shelbyville.'"},
      {"text removed", [](ARCUST_Rec& c) { c.Fax = ""; }, "> Fax of '555-1111' was removed."},
      {"text added", [](ARCUST_Rec& c) { c.WebSite = "acme.example"; }, "> WebSite of 'acme.example' was added."},
      {"name has only the changed form", [](ARCUST_Rec& c) { c.CustomerName = ""; },
       "> Customer Name changed from 'Acme Ltd' to '.'"},
      {"permit keeps its two blanks", [](ARCUST_Rec& c) { c.NonTaxPermit = "B2"; },
       "> Non-Tax Permit #  changed from 'A1' to 'B2.'"},
      {"permit removed", [](ARCUST_Rec& c) { c.NonTaxPermit = ""; }, "> Non-Tax Permit # of 'A1' was removed."},
      {"flag", [](ARCUST_Rec& c) { c.Active = 0; }, "> Customer marked Inactive"},
      {"credit hold", [](ARCUST_Rec& c) { c.CreditHold = 1; }, "> Customer placed on Credit Hold"},
      {"expiry added", [](ARCUST_Rec& c) { c.NonTaxPermitExpires = DATE(1, 5, 2026); },
       "> Non-Tax Permit Expiration date of 1/05/26 was added."},
      {"type", [](ARCUST_Rec& c) { c.Type = "B"; }, "> Customer Type changed to Balance Forward"},
      {"tax code", [](ARCUST_Rec& c) { c.TaxCode = "CITY"; }, "> Tax Code changed from  to CITY"},
      {"rate", [](ARCUST_Rec& c) { c.TaxRate = 7.25; }, "> Tax Rate changed from    6.50% to    7.25%"},
      {"amount", [](ARCUST_Rec& c) { c.CreditLimit = Decimal::fromText("-1234.5"); },
       "> Credit Limit changed from " + std::string(10, ' ') + "$0.00 to " + std::string(5, ' ') + "-$1,234.50"},
      {"whole number", [](ARCUST_Rec& c) { c.PriceLevel = 3; }, "> Price Level changed from 1 to 3"},
      {"user field by its label", [](ARCUST_Rec& c) { c.UD1 = "West"; }, "> Region changed from East to West"},
  };
  // Spacing in the expected lines is part of the check. Amounts are padded on the left to 15
  // characters: ten blanks before "$0.00", five before "-$1,234.50". Rates take seven before the
  // percent sign, so 6.50 has three blanks of padding. A blank old tax code leaves two blanks in a
  // row after "from".
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ARCUST_Rec before = baseCustomer();
    // A full copy, so the case's change leaves `before` as it was and exactly one field differs.
    ARCUST_Rec now = before;
    k.change(now);
    const CustomerChangeNote note = describeCustomerChanges(takeCustomerChangeCopy(before), now, kLabels);
    EXPECT_EQ(note.changes, 1);
    // A single change takes the singular header without a number, and the last line ends in a line
    // break too.
    EXPECT_EQ(note.text, "The following change was made to this customer record:\r\n" + k.line + "\r\n");
  }
}

TEST(CustomerChangeNote, CountsFieldsNotLinesAndIgnoresWhatItDoesNotCompare) {
  const ARCUST_Rec before = baseCustomer();
  ARCUST_Rec now = before;
  // Outside the comparison: nothing to say.
  now.UD11 = "x";
  now.Extension = "12";
  now.ExternalID = "EXT";
  now.IncomeAccount = "4000";
  now.SalesRep = "Bob";
  now.EmailStatement = 1;
  // Six fields differ, yet none counts. They stay changed in `now` below, so the later count of 3
  // also shows that they are ignored beside real changes.
  EXPECT_EQ(describeCustomerChanges(takeCustomerChangeCopy(before), now, kLabels).changes, 0);

  // A type and its days are two changes, in table order, the days read by the new type.
  now.DueType = "D";
  // The number goes from 30 to 15, but its line reads "Due Day of Month" because the new type is
  // "D".
  now.DueDays = 15;
  // Set last but expected first: the order of the lines does not follow the order of the
  // assignments.
  now.City = "Shelbyville";
  const CustomerChangeNote note = describeCustomerChanges(takeCustomerChangeCopy(before), now, kLabels);
  EXPECT_EQ(note.changes, 3);
  EXPECT_EQ(note.text,
            "The following 3 changes were made to this customer record:\r\n"
            "> City changed from 'Springfield' to 'Shelbyville.'\r\n"
            "> Due Type changed to 'Day of Month'\r\n"
            "> Due Day of Month changed to 15\r\n");
}

// Changes enough long fields to overrun the limit. The new values alone come to 750 characters,
// 350 in the nine named fields and 400 in the ten user fields; the labels and wording around them
// have to supply the rest. Shortening these values could leave the note under 1000 and the cut
// untested.
TEST(CustomerChangeNote, IsCutAtAThousandCharacters) {
  const ARCUST_Rec before = baseCustomer();
  ARCUST_Rec now = before;
  now.CustomerName = std::string(50, 'N');
  now.Address = std::string(50, 'A');
  now.Address2 = std::string(50, 'B');
  now.City = std::string(30, 'C');
  now.Email = std::string(60, 'E');
  now.WebSite = std::string(40, 'W');
  now.Contact = std::string(40, 'K');
  now.Phone = std::string(20, 'P');
  now.Zip = std::string(10, 'Z');
  // Pointers, so that the loop writes into the record's own fields. UD11 is left out because it is
  // not compared.
  Str<40>* ud[] = {&now.UD1, &now.UD2, &now.UD3, &now.UD4, &now.UD5, &now.UD6, &now.UD7, &now.UD8, &now.UD9, &now.UD10};
  for (Str<40>* u : ud) *u = std::string(40, 'U');
  const CustomerChangeNote note = describeCustomerChanges(takeCustomerChangeCopy(before), now, kLabels);
  EXPECT_EQ(note.text.size(), 1000u);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check: the cut must come off the end of the note.
  EXPECT_EQ(note.text.rfind("The following ", 0), 0u) << "the header stays";
}

}  // namespace
