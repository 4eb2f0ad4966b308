// A new order, quote or bundle is written whole or not at all: what was entered under its
// number goes with a Cancel, a closed window or an ended session, the next new one starts
// empty, the lines a killed session left are cleared when the list next opens, and a
// deleted order takes its lines, shipments, stock relief and serial units along.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/tests/order_company.h"
#include "platform/abc/relationupkeep.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace ordertest {
namespace {

using namespace crv;
using namespace crv::ui;

// The thread unwinding as it does when the browser's page is closed.
struct PageClosed {};

// A new order for customer 1 with one widget line, back in the order form.
Script& orderWithLine(Script& s) {
  s.expectWindow("Adding a Sales Order")
      .type("?EnteredCustomer", "1")
      .press("?Insert")
      .expectWindow("Adding Sales Order Detail")
      .type("?ORD:ItemID", "WIDGET")
      .type("?ORD:Quantity", "3")
      .press("?OK")
      .expectWindow("Adding Sales Order Detail")
      .press("?Cancel")
      .expectWindow("Adding a Sales Order")
      .expectRows("?Browse:1", 1);
  return s;
}

void newOrder(Script& s) {
  runWithScript(s, [] {
    GLOBALREQUEST = InsertRecord;
    DECIMALVARIABLE = 0;
    ar::UpdateOrder();
  });
}

// Cancel, the close box (as a sign-out closes each window) and the page closed under the
// form: each leaves nothing, and the next new order, under the same number, is empty.
TEST(WholeDocument, AGivenUpNewOrderLeavesNothingAndTheNextStartsEmpty) {
  enum class End { Cancel, CloseBox, PageClosed };
  for (const End end : {End::Cancel, End::CloseBox, End::PageClosed}) {
    SCOPED_TRACE(static_cast<int>(end));
    OrderCompany company;
    Long first = 0, second = 0;
    Script s;
    orderWithLine(s).run([&] {
      first = ORH.OrderID;
      EXPECT_EQ(company.count("ORDETAIL", "\"OrderID\" = " + std::to_string(first)), 1);
    });
    if (end == End::Cancel) s.press("?Cancel");
    if (end == End::CloseBox) s.closeWindow();
    if (end == End::PageClosed) s.run([] { throw PageClosed{}; });
    if (end == End::PageClosed) {
      EXPECT_THROW(newOrder(s), PageClosed);
    } else {
      newOrder(s);
      EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
    }
    EXPECT_EQ(company.count("ORDETAIL"), 0);
    EXPECT_EQ(company.count("ORHEADER"), 0);
    Script again;
    again.expectWindow("Adding a Sales Order")
        .run([&] { second = ORH.OrderID; })
        .expectRows("?Browse:1", 0)
        .expectText("?ORH:OrderSubtotal", "0.00")
        .press("?Cancel");
    newOrder(again);
    EXPECT_EQ(second, first) << "the number went back only once nothing stood under it";
  }
}

// A bundle given up in its own form takes its exploded components along; the order given
// up after it leaves nothing either.
TEST(WholeDocument, AGivenUpBundleTakesItsComponents) {
  OrderCompany company;
  // The kit's bundle form, its two components exploded.
  const auto kit = [](Script& s) -> Script& {
    return s.press("?Insert")
        .expectWindow("Adding Sales Order Detail")
        .type("?ORD:ItemID", "KIT")
        .expectMessage("You have selected an Item that has been designated as a |'Bundle.'  Would you like to "
                       "create a bundle line item at |this time?",
                       "Create Bundle?")
        .answer("&Yes")
        .expectWindow("Adding a Bundle")
        .expectRows("?List", 2);
  };
  Script s;
  s.expectWindow("Adding a Sales Order").type("?EnteredCustomer", "1");
  kit(s).run([&] { EXPECT_EQ(company.count("ORDETAIL"), 2); })
      .press("?Cancel")
      .expectWindow("Adding a Sales Order")
      .expectRows("?Browse:1", 0)
      .run([&] { EXPECT_EQ(company.count("ORDETAIL"), 0); });
  kit(s).press("?OK")
      .expectWindow("Adding a Sales Order")
      .expectRows("?Browse:1", 3)
      .expectText("?ORH:OrderSubtotal", "24.00")
      .press("?Cancel");
  newOrder(s);
  EXPECT_EQ(company.count("ORDETAIL"), 0);
  EXPECT_EQ(company.count("ORASHD"), 0);
  EXPECT_EQ(company.count("ORHEADER"), 0);
}

// A new quote with a line, given up; then a saved quote duplicated and the copy given up:
// only the saved quote's rows stay.
TEST(WholeDocument, AGivenUpQuoteAndAGivenUpDuplicateLeaveNothing) {
  OrderCompany company;
  const auto newQuote = [](Script& s) {
    runWithScript(s, [] {
      GLOBALREQUEST = InsertRecord;
      ar::UpdateQuote();
    });
  };
  Script s;
  s.expectWindow("Adding a Price Quote")
      .type("?EnteredCustomer", "1")
      .press("?Insert")
      .expectWindow("Adding Price Quote Detail")
      .type("?ORQD:ItemID", "WIDGET")
      .type("?ORQD:QuoteQuantity", "3")
      .press("?OK")
      .expectWindow("Adding Price Quote Detail")
      .press("?Cancel")
      .expectWindow("Adding a Price Quote")
      .expectRows("?Browse:1", 1)
      .press("?Cancel");
  newQuote(s);
  EXPECT_EQ(company.count("ORQDET"), 0);
  Script saved;
  saved.expectWindow("Adding a Price Quote")
      .expectRows("?Browse:1", 0)
      .type("?EnteredCustomer", "1")
      .press("?Insert")
      .expectWindow("Adding Price Quote Detail")
      .type("?ORQD:ItemID", "BRACKET")
      .type("?ORQD:QuoteQuantity", "2")
      .press("?OK")
      .expectWindow("Adding Price Quote Detail")
      .press("?Cancel")
      .expectWindow("Adding a Price Quote")
      .press("?OK");
  newQuote(saved);
  ASSERT_EQ(company.count("ORQHEAD"), 1);
  Script dup;
  dup.expectWindow("Price Quotes")
      .pickRow("?Browse:1", 1)
      .press("?Duplicate")
      .expectWindow("Adding a Price Quote")
      .expectRows("?Browse:1", 1)
      .run([&] { EXPECT_EQ(company.count("ORQDET"), 2); })
      .press("?Cancel")
      .expectWindow("Price Quotes")
      .expectRows("?Browse:1", 1)
      .press("?Close");
  runWithScript(dup, [] { ar::BrowseQuote(); });
  EXPECT_EQ(company.count("ORQDET"), 1);
  EXPECT_EQ(company.count("ORQDET", "\"ItemID\" = 'BRACKET'"), 1);
  EXPECT_EQ(company.count("ORQHEAD"), 1);
}

// A session killed with a new order's line entered: the line stays under a number nobody
// writes an order for. The next start of the order list clears it; the line of an order
// still being entered in a live session is left alone.
TEST(WholeDocument, TheOrderListClearsWhatAKilledSessionLeft) {
  OrderCompany company;
  db::closeConnection();  // the worker opens its own
  const pid_t worker = ::fork();
  ASSERT_GE(worker, 0);
  if (worker == 0) {
    Script s;
    orderWithLine(s).run([] { ::_exit(0); });
    newOrder(s);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(worker, &status, 0), worker);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(company.count("ORDETAIL"), 1) << "the killed session's line";
  ASSERT_EQ(company.count("ORHEADER"), 0);
  Script s;
  orderWithLine(s)
      .run([&] {
        // Another user opens the order list meanwhile: this session's line is work in progress.
        EXPECT_EQ(abc::ClearOrphans(ORHEADER), 1);
        EXPECT_EQ(company.count("ORDETAIL"), 1);
      })
      .press("?OK");
  newOrder(s);
  EXPECT_EQ(company.count("ORHEADER"), 1);
  EXPECT_EQ(company.count("ORDETAIL"), 1);
  EXPECT_EQ(company.count("crv_held"), 0) << "nothing is held once the order stands";
}

// 20 digits, or 11, in the Customer field: refused under the field as too large, the form
// goes on and takes a customer afterwards.
TEST(WholeDocument, AnOverLargeCustomerNumberIsRefusedUnderTheField) {
  EXPECT_EQ(ar::customerEntryRefusal("12"), "");
  EXPECT_EQ(ar::customerEntryRefusal("Abbott"), "");
  EXPECT_EQ(ar::customerEntryRefusal("2147483647"), "");
  EXPECT_EQ(ar::customerEntryRefusal("12345678901"),
            "\"12345678901\" is too large for this field: enter a value up to 2147483647.");
  EXPECT_EQ(ar::customerFromEntry("99999999999999999999"), 65532) << "no customer, never a cut number";
  OrderCompany company;
  for (const char* typed : {"99999999999999999999", "12345678901"}) {
    SCOPED_TRACE(typed);
    Script s;
    s.expectWindow("Adding a Price Quote")
        .type("?EnteredCustomer", typed)
        .expectBeep()
        .expectFocus("?EnteredCustomer")
        .expectText("?ORQH:CustName", "")
        .type("?EnteredCustomer", "1")
        .expectText("?ORQH:CustName", "Abbott Street Builders")
        .press("?Cancel");
    runWithScript(s, [] {
      GLOBALREQUEST = InsertRecord;
      ar::UpdateQuote();
    });
  }
}

}  // namespace
}  // namespace ordertest
