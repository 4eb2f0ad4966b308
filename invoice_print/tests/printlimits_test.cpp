// The print limits and the reprint window as every window of the module: the user's font,
// the remembered entries of the reprint's limits, F2 on its job fields.
#include <gtest/gtest.h>

#include <string>

#include "frame/module.h"
#include "invoice_print/printfields.h"
#include "invoice_print/printwindows.h"
#include "invoice_print/tests/print_company.h"
#include "platform/abc/exports.h"
#include "platform/suite/crvdata/anyfontglobals.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

using namespace crv;
using namespace crv::ar;
using namespace printtest;

namespace {

// The job list as a clerk uses it: picks job J-200, or (with `gPick` false) closes it.
bool gPick = true;
int gOpened = 0;
void jobList() {
  ++gOpened;
  GLOBALREQUEST = 0;
  if (!gPick) {
    GLOBALRESPONSE = RequestCancelled;
    return;
  }
  CLEAR(JCH);
  JCH.JobID = "J-200";
  GLOBALRESPONSE = RequestCompleted;
}

class PrintLimitWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    gPick = true;
    gOpened = 0;
    co.settings("TEST");
    CLEAR(ARC);
    ARC.CustomerID = co.customer("Acme");
    ARC.CustomerName = "Acme";
  }
  void TearDown() override { crv::AnyFont = {}; }
  PrintCompany co;
  abc::StandInProcedure jobs{abc::makeExport("BROWSEJCHEADER", &jobList)};
};

TEST_F(PrintLimitWindows, BothWindowsTakeTheUsersFont) {
  crv::AnyFont.FontName = "Liberation Serif";
  crv::AnyFont.FontSize = 11;
  crv::AnyFont.Disable = 0;
  struct Case {
    const char* caption;
    void (*procedure)();
  };
  for (const Case& c : {Case{"Invoice Printing Limits", &LimitPrintInvoices},
                        Case{"Select Invoices to Reprint", &LimitReprintInvoices}}) {
    SCOPED_TRACE(c.caption);
    std::string font;
    ui::Script s;
    s.expectWindow(c.caption).run([&] { font = ui::topWindow().font().name; }).press("?Cancel");
    ui::runWithScript(s, c.procedure);
    EXPECT_EQ(font, "Liberation Serif");
    EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  }
}

TEST_F(PrintLimitWindows, F2InAJobFieldOpensTheJobListAndAnUnknownJobAsksForOne) {
  co.job("J-100", Decimal(1000));
  ui::Script s;
  s.expectWindow("Select Invoices to Reprint")
      .check("?SelectedJobs", true)
      .key("?JobFrom", ui::KEY::F2)
      .expectText("?JobFrom", "J-200")
      .type("?JobTo", "J-100")  // a job on file: no list
      .run([] { EXPECT_EQ(gOpened, 1); })
      .run([] { gPick = false; })
      .type("?JobTo", "NOPE")  // not on file: the list opens; closing it keeps the focus here
      .expectFocus("?JobTo")
      .run([] { EXPECT_EQ(gOpened, 2); })
      .press("?Cancel");
  ui::runWithScript(s, [] { LimitReprintInvoices(); });
  EXPECT_EQ(PRINTMOD.JobFrom.clip(), "J-200");
}

TEST_F(PrintLimitWindows, TheReprintRemembersItsLimitEntries) {
  ui::Script s;
  s.expectWindow("Select Invoices to Reprint")
      .run([] {
        for (const char* c : {"?InvoiceFrom", "?InvoiceTo", "?JobFrom", "?JobTo"})
          EXPECT_TRUE(ModuleAutoEntry.registered("LimitReprintInvoices", c)) << c;
      })
      .press("?Cancel");
  ui::runWithScript(s, [] { LimitReprintInvoices(); });
}

}  // namespace
