// The order form's entry helps: phone numbers formatted, a postal code's tax code taken from
// the zip table, dates picked from the calendar, tax codes looked up, and the text case of the
// entries chosen with Ctrl + click and kept.
#include <gtest/gtest.h>

#include <string>

#include "orders/orderprocs.h"
#include "orders/tests/order_company.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// Opens the form for a new order. The request goes through a global, so it is set right before the
// call.
void runOrderForm(Script& s) {
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    DECIMALVARIABLE = 0;
    ar::UpdateOrder();
  });
}

// The typed digits 802031234 become 80203-1234, and only in that form do they match the zip record
// that brings in the tax code DEN.
TEST(OrderForm, PhoneZipAndDatesAreHelpedAlong) {
  OrderCompany company;
  TestCompany::add(ARTCODE, [] {
    ART.TaxCode = "DEN";
    ART.Description = "Denver";
    ART.StateID = "CO";
  });
  TestCompany::add(ARZIPTAX, [] {
    ARZ.ZipCode = "80203-1234";
    ARZ.TaxCode = "DEN";
  });
  // The calendar opens on the month of the date already typed, and picking day 25 replaces the 20.
  // NOPE is not on file, so leaving the field opens the tax code list instead of keeping it.
  Script s;
  s.expectWindow("Adding a Sales Order")
      .type("?ORH:CustPhone", "303 555 1234")
      .expectText("?ORH:CustPhone", "(303) 555-1234")
      .type("?ORH:CustZip", "802031234")
      .expectText("?ORH:CustZip", "80203-1234")
      .expectText("?ORH:TaxCode", "DEN")
      .type("?ORH:OrderRequiredDate", "1/20/2026")
      .press("?CalendarRequired")
      .expectWindow("Select a Date")
      .expectText("?MonthYear", "January 2026")
      .press("?Day:25")
      .expectWindow("Adding a Sales Order")
      .expectText("?ORH:OrderRequiredDate", "1/25/26")
      .type("?ORH:TaxCode", "NOPE")
      .expectWindow("Select a Sales Tax Code")
      .pickRow("?Browse:1", "CO")
      .press("?Select")
      .expectWindow("Adding a Sales Order")
      .expectText("?ORH:TaxCode", "CO")
      .press("?Cancel");
  runOrderForm(s);
}

TEST(OrderForm, TheCaseMenuChangesAndKeepsTheEntrysCase) {
  OrderCompany company;
  // The bullet, written as its UTF-8 bytes, marks the case in force, and answer(3) picks the third
  // entry, ALL CAPS. The purchase order field starts out in capitals, so its bullet stands there
  // already.
  Script s;
  s.expectWindow("Adding a Sales Order")
      .key("?ORH:CustCity", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("   small text|\xE2\x80\xA2 Capitalized Text|   ALL CAPS")
      .answer(3)
      .type("?ORH:CustCity", "golden")
      .expectText("?ORH:CustCity", "GOLDEN")
      .key("?ORH:PurchaseOrder", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("   small text|   Capitalized Text|\xE2\x80\xA2 ALL CAPS")
      .cancel()
      .press("?Cancel");
  runOrderForm(s);
  // The form was cancelled, yet the choice remains: it is kept apart from the order.
  EXPECT_EQ(GETCASE("000ORH:CustCity").clip(), "UPR");
}

// The customer's "..." asks which file to pick from; the customer file fills the customer in.
TEST(OrderForm, TheCustomerButtonAsksCustomerOrContact) {
  OrderCompany company;
  // F2 in the field and the button beside it ask the same question. Cancelling returns to the
  // form; picking Baker Homes fills in both the name and the number 2.
  Script s;
  s.expectWindow("Adding a Sales Order")
      .key("?EnteredCustomer", KEY::F2)
      .expectMessage("Pick from the Customer File or the Contact List?", "Customer or Contact?")
      .answer("Ca&ncel")
      .expectWindow("Adding a Sales Order")
      .press("?LookupCustomer")
      .expectMessage("Pick from the Customer File or the Contact List?", "Customer or Contact?")
      .answer("&Customer")
      .expectWindow("Customer Entry")
      .pickRow("?Browse:1", "Baker Homes")
      .press("?Select")
      .expectWindow("Adding a Sales Order")
      .expectText("?ORH:CustName", "Baker Homes")
      .expectText("?EnteredCustomer", "2")
      .press("?Cancel");
  runOrderForm(s);
}

}  // namespace
}  // namespace ordertest
